/*
 * Runs staging folders, and the sweep that clears up leftover ones, against real temporary
 * directories. A staging folder is a hidden, locked folder inside a target folder; its entries are
 * moved out under free names, and whatever remains goes when the object is destroyed. Most tests
 * therefore end an inner block to run that destructor and then look at the disk. A sweep called on
 * the same target moves the contents of abandoned staging folders out, deletes discarded ones, and
 * passes by those that are locked or not provably its own. The bounded cases put a RemovalBound in
 * force around either step and then sweep again without one.
 */
#include "app/saving/StagingFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "app/saving/RemovalBound.h"
#include "support/InheritedDescriptors.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& bytes)
{
    // Folders made here take their mode from the umask, so tests that need a private folder set
    // its permissions after writing into it.
    fs::create_directories(file.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are on
    // the file before the next step looks at it.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::set<std::string> Names(const fs::path& folder)
{
    // A directory is listed in no fixed order; the set lets callers compare names without
    // depending on one. Only the top level is read.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(StagingFolder, IsAPrivateFolderInsideTheTargetAndGoesWithItsContents)
{
    TempFolder target;
    // Declared outside the block so that the path can still be checked once the staging folder's
    // destructor has run.
    std::string path;
    {
        StagingFolder staging(target.Path().string());
        path = staging.Path();
        EXPECT_EQ(fs::path(path).parent_path(), target.Path());
        // Masking with all leaves the nine permission bits, so this demands exactly 0700: nothing
        // for group or others.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        Write(fs::path(path) / "sub" / "half.txt", "half");
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Names(target.Path()).empty());
}

TEST(StagingFolder, KeptItStaysWithWhatItHoldsForTheNextSweep)
{
    TempFolder target;
    std::string path;
    {
        StagingFolder staging(target.Path().string());
        path = staging.Path();
        Write(fs::path(path) / "stuck.txt", "written by the source");
        // Keep has to come before the block ends, because the destructor is what would otherwise
        // delete stuck.txt with the folder.
        staging.Keep();
    }
    EXPECT_EQ(ReadFileBytes(fs::path(path) / "stuck.txt"), "written by the source");
    // The kept folder is no longer locked once its object is gone, so this sweep may take it: the
    // file goes up into the target and the emptied folder is removed.
    SweepLeftStagingFolders(target.Path().string());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadFileBytes(target.Path() / "stuck.txt"), "written by the source");
}

TEST(StagingFolder, ItsLockPassesToNoProgramStartedWhileItLives)
{
    TempFolder target;
    // Taken before the staging folder exists, so descriptors the test process already leaks are in
    // both sets and only a newly inherited lock would make them differ.
    const std::set<std::string> before = DescriptorsAStartedProgramGets();
    StagingFolder staging(target.Path().string());
    EXPECT_EQ(DescriptorsAStartedProgramGets(), before);
}

TEST(StagingFolder, MovesEntriesOutUnderFreeNamesFoldersWholeNeverOverwriting)
{
    TempFolder target;
    Write(target.Path() / "a1.txt", "old");
    Write(target.Path() / "dir" / "keep.txt", "kept");
    StagingFolder staging(target.Path().string());
    Write(fs::path(staging.Path()) / "a1.txt", "new");
    Write(fs::path(staging.Path()) / "dir" / "inner" / "x.txt", "x");
    Write(fs::path(staging.Path()) / "b.txt", "b");

    std::set<std::string> moved;
    for (const std::string& entry : staging.Entries()) {
        const auto path = staging.MoveOut(entry);
        // Must stop the test on failure, since the result is dereferenced on the next line.
        ASSERT_TRUE(path) << entry;
        moved.insert(*path);
    }

    const std::string t = target.Path().string();
    // a1.txt and dir are taken in the target, so they arrive as a1(1).txt and dir(1), while b.txt
    // keeps its name. The folder is not merged into the existing dir: its number goes on the
    // folder and the inner names stay.
    EXPECT_EQ(moved, (std::set<std::string>{t + "/a1(1).txt", t + "/dir(1)", t + "/b.txt"}));
    EXPECT_EQ(ReadFileBytes(target.Path() / "a1.txt"), "old");
    EXPECT_EQ(ReadFileBytes(target.Path() / "a1(1).txt"), "new");
    EXPECT_EQ(ReadFileBytes(target.Path() / "dir" / "keep.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(target.Path() / "dir(1)" / "inner" / "x.txt"), "x");
    EXPECT_TRUE(staging.Entries().empty());
}

TEST(StagingFolder, AHardLinkBecomesAFileOfItsOwnAndAFifoIsRemoved)
{
    TempFolder target, outside;
    StagingFolder staging(target.Path().string());
    const fs::path in = staging.Path();
    Write(outside.Path() / "theirs.txt", "not to be changed");
    Write(in / "dir" / "own.txt", "own");
    // Gives the staged name and the outside file one inode, so writing through either name would
    // change both.
    fs::create_hard_link(outside.Path() / "theirs.txt", in / "dir" / "linked.txt");
    ASSERT_EQ(::mkfifo((in / "pipe").c_str(), 0600), 0);

    EXPECT_TRUE(staging.MakePlain("dir/own.txt"));
    EXPECT_TRUE(staging.MakePlain("dir/linked.txt"));
    // False tells the caller that no plain file is left under this name; the fifo itself has been
    // deleted, as checked below.
    EXPECT_FALSE(staging.MakePlain("pipe"));

    // Both counts were 2 after the link was made. One each means the staged name now has an inode
    // of its own, and the outside file was neither altered nor removed.
    EXPECT_EQ(fs::hard_link_count(in / "dir" / "linked.txt"), 1u);
    EXPECT_EQ(fs::hard_link_count(outside.Path() / "theirs.txt"), 1u);
    EXPECT_EQ(ReadFileBytes(in / "dir" / "linked.txt"), "not to be changed");
    EXPECT_FALSE(fs::exists(fs::symlink_status(in / "pipe")));
    // Also shows that making the copy left no temporary file beside it.
    EXPECT_EQ(Names(in / "dir"), (std::set<std::string>{"linked.txt", "own.txt"}));
}

TEST(StagingFolder, ItsFolderSwappedForALinkIsNotRemovedNorIsWhatTheLinkLeadsTo)
{
    TempFolder target, other;
    Write(other.Path() / "notes.txt", "notes");
    std::string path;
    {
        StagingFolder staging(target.Path().string());
        path = staging.Path();
        Write(fs::path(path) / "m.txt", "m");
        // From here the path no longer names the staging folder: the real one is called away, and
        // a link to a stranger's folder stands in its place.
        fs::rename(path, target.Path() / "away");
        fs::create_directory_symlink(other.Path(), path);
        // The link leads to notes.txt, so finding m.txt shows that the entries are read from the
        // folder held since creation and not looked up by path again.
        EXPECT_EQ(staging.Entries(), std::vector<std::string>{"m.txt"});
    }
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Names(other.Path()), std::set<std::string>{"notes.txt"});
    // The destructor still emptied the real folder it holds, but removed neither that folder under
    // its new name nor the link under the old one.
    EXPECT_TRUE(fs::is_empty(target.Path() / "away"));
}

// What a crash leaves: a staging folder of this user, private, whose lock died with its process.
fs::path LeftFolder(const fs::path& target, const std::string& suffix)
{
    const fs::path left = target / (".dropbasket-staging-" + suffix);
    fs::create_directory(left);
    // create_directory applies the umask, so the private mode is set outright.
    fs::permissions(left, fs::perms::owner_all);
    return left;
}

TEST(StagingFolder, ASweepMovesWhatALeftFolderHoldsOutAndRemovesOnlyTheEmptiedFolder)
{
    TempFolder target;
    Write(target.Path() / "member.txt", "mine");
    const fs::path left = LeftFolder(target.Path(), "left01");
    Write(left / "member.txt", "written by the source");
    Write(left / "dir" / "in.txt", "inner");
    // Made again by a source writing after its drop had ended (`mkdir -p`).
    const fs::path again = target.Path() / ".dropbasket-staging-again1";
    Write(again / "late.txt", "late");
    // Mode 0755, as mkdir gives under a umask of 022. A sweep that accepted only 0700 folders
    // would leave this one behind.
    fs::permissions(again, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // Alive during the sweep and so still locked, which is what keeps busy.txt where it is.
    StagingFolder used(target.Path().string());
    Write(fs::path(used.Path()) / "busy.txt", "busy");

    SweepLeftStagingFolders(target.Path().string());

    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(again));
    EXPECT_EQ(ReadFileBytes(target.Path() / "late.txt"), "late");
    EXPECT_EQ(ReadFileBytes(target.Path() / "member.txt"), "mine");
    // member.txt was taken by the target's own file, so the recovered one gets a number; dir was
    // free and moves whole under its own name.
    EXPECT_EQ(ReadFileBytes(target.Path() / "member(1).txt"), "written by the source");
    EXPECT_EQ(ReadFileBytes(target.Path() / "dir" / "in.txt"), "inner");
    EXPECT_EQ(ReadFileBytes(fs::path(used.Path()) / "busy.txt"), "busy");
}

// How many entries the removal of a let-go folder may take before its bound stops it; -1: no bound.
struct BoundCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    int removals;
};

class ABoundedRemoval : public ::testing::TestWithParam<BoundCase> {};

// What is left of a cancelled drop's folder is out of any sweep's way to the target folder: the
// next sweep removes it, and moves nothing of it out.
TEST_P(ABoundedRemoval, LeavesTheRestHiddenForTheNextSweepToRemove)
{
    constexpr int kFiles = 10;
    TempFolder target;
    Write(target.Path() / "mine.txt", "mine");
    std::string path;
    {
        // The bound's callback counts in this variable by reference, so it is declared first and
        // outlives the bound.
        int asked = 0;
        // Declared before the staging folder and so destroyed after it: the bound is still in
        // force while the staging folder's destructor removes the files. The other order would
        // leave that removal unbounded.
        std::optional<RemovalBound> bound;
        // The callback answers true once it has been asked more often than the limit. With 5,
        // questions one to five get false and the sixth stops the removal; with 0 the first one
        // does.
        if (GetParam().removals >= 0)
            bound.emplace([&asked] { return ++asked > GetParam().removals; });
        StagingFolder staging(target.Path().string());
        path = staging.Path();
        for (int i = 0; i < kFiles; ++i)
            Write(fs::path(path) / ("f" + std::to_string(i) + ".txt"), "staged");
        Write(fs::path(path) / "dir" / "in.txt", "staged");
    }
    // Holds for a stopped removal too, because the remainder goes on under another hidden name.
    EXPECT_FALSE(fs::exists(path));
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(target.Path()))
        if (entry.path().filename() != "mine.txt")
            left.push_back(entry.path());
    if (GetParam().removals < 0) {
        EXPECT_TRUE(left.empty());
    } else {
        ASSERT_EQ(left.size(), 1u);
        // rfind with position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(left[0].filename().string().rfind(".dropbasket-discarded-", 0), 0u) << left[0];
        // Counts the top level only: ten files and dir make 11. All 11 are there when stopped at
        // once, and between 1 and 10 when stopped half way.
        const std::size_t kept = Names(left[0]).size();
        EXPECT_GT(kept, 0u);
        if (GetParam().removals == 0)
            EXPECT_EQ(kept, kFiles + 1u);
        else
            EXPECT_LT(kept, kFiles + 1u) << "removed until the bound ran out";
    }

    SweepLeftStagingFolders(target.Path().string());

    // The bound ended with the block, so this sweep finishes. Staged files appearing here would
    // mean the remainder was treated as an abandoned staging folder and moved out.
    EXPECT_EQ(Names(target.Path()), std::set<std::string>{"mine.txt"});
}

INSTANTIATE_TEST_SUITE_P(Removals, ABoundedRemoval,
                         ::testing::Values(BoundCase{"Unbounded", -1}, BoundCase{"StoppedAtOnce", 0},
                                           BoundCase{"StoppedHalfWay", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that ends stops its sweep: the next start finds what is left as it was.
TEST(StagingFolder, ASweepStoppedByItsBoundLeavesTheRestForTheNextOne)
{
    TempFolder target;
    const fs::path discarded = target.Path() / ".dropbasket-discarded-0123456789abcdef";
    Write(discarded / "f.txt", "staged");
    const fs::path left = LeftFolder(target.Path(), "left02");
    Write(left / "member.txt", "written by the source");
    fs::permissions(discarded, fs::perms::owner_all);
    {
        // Stops at the first question, so the sweep may neither delete from the discarded folder
        // nor move anything out of the staging one.
        const RemovalBound ending([] { return true; });
        SweepLeftStagingFolders(target.Path().string());
    }
    EXPECT_EQ(ReadFileBytes(discarded / "f.txt"), "staged");
    EXPECT_EQ(ReadFileBytes(left / "member.txt"), "written by the source");

    SweepLeftStagingFolders(target.Path().string());
    // The two kinds of leftover end differently: member.txt is moved out to the target, f.txt is
    // deleted with its folder.
    EXPECT_EQ(Names(target.Path()), std::set<std::string>{"member.txt"});
}

// A running basket still removing its let-go folder holds it locked.
TEST(StagingFolder, ASweepLeavesALetGoFolderStillBeingRemoved)
{
    TempFolder target;
    const fs::path folder = target.Path() / ".dropbasket-discarded-0123456789abcdef";
    Write(folder / "f.txt", "staged");
    fs::permissions(folder, fs::perms::owner_all);
    // flock locks belong to the open file, not to the process, so this descriptor conflicts with
    // the one the sweep opens and can stand for another running program.
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    SweepLeftStagingFolders(target.Path().string());

    EXPECT_EQ(ReadFileBytes(folder / "f.txt"), "staged");
    ::close(held);
    // Closing the only descriptor released the lock, so the same folder may now be taken.
    SweepLeftStagingFolders(target.Path().string());
    EXPECT_TRUE(Names(target.Path()).empty());
}

// Folders a sweep cannot prove are its own stay as they are, with all in them.
struct ForeignCase {
    const char* name;
    bool needsRoot;  // to give something to another user
    // Builds the foreign folder at the first path. Each maker must also write keep.txt into the
    // second, which the test reads back after the sweep. An ASSERT failing inside one ends only
    // the maker, not the test.
    void (*make)(const fs::path& folder, const fs::path& outside);
};

class ASweepLeaves : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ASweepLeaves, FoldersItCannotProveAreItsOwn)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // A staging folder, and one a cancelled drop left.
    for (const char* prefix : {".dropbasket-staging-", ".dropbasket-discarded-"}) {
        SCOPED_TRACE(prefix);
        TempFolder target, outside;
        const fs::path folder = target.Path() / (std::string(prefix) + "theirs");
        GetParam().make(folder, outside.Path());
        // is_directory follows links, so in the link case this lists the folder the link leads to.
        const std::set<std::string> before = fs::is_directory(folder) ? Names(folder) : std::set<std::string>{};

        SweepLeftStagingFolders(target.Path().string());

        // symlink_status looks at the link itself, so a removed link is noticed even though its
        // destination still exists.
        ASSERT_TRUE(fs::exists(fs::symlink_status(folder)));
        if (fs::is_directory(folder)) {
            EXPECT_EQ(Names(folder), before);
        }
        // Anything moved out of the folder would show up here beside it.
        EXPECT_EQ(Names(target.Path()), std::set<std::string>{folder.filename().string()});
        EXPECT_EQ(ReadFileBytes(outside.Path() / "keep.txt"), "keep");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, ASweepLeaves,
    ::testing::Values(
        ForeignCase{"AnotherUsersFolder", true,
                    [](const fs::path& folder, const fs::path& outside) {
                        Write(outside / "keep.txt", "keep");
                        Write(folder / "their.txt", "theirs");
                        fs::permissions(folder, fs::perms::owner_all);
                        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
                    }},
        ForeignCase{"OneHoldingAnotherUsersFile", true,
                    [](const fs::path& folder, const fs::path& outside) {
                        Write(outside / "keep.txt", "keep");
                        Write(folder / "their.txt", "theirs");
                        fs::permissions(folder, fs::perms::owner_all);
                        // The folder itself is private and the user's own; only an entry within it
                        // belongs to someone else, so checking the folder alone would not be
                        // enough.
                        ASSERT_EQ(::chown((folder / "their.txt").c_str(), 65534, 65534), 0);
                    }},
        ForeignCase{"ALinkToAnotherFolder", false,
                    [](const fs::path& folder, const fs::path& outside) {
                        Write(outside / "keep.txt", "keep");
                        // Makes the link's destination look like a private folder of this user,
                        // leaving the link itself as the only sign that it is foreign.
                        fs::permissions(outside, fs::perms::owner_all);
                        fs::create_directory_symlink(outside, folder);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StagingFolder, ANewFolderTakenByASweepBeforeItsLockIsMadeAgain)
{
    TempFolder target;
    // Two starts sweeping the folder all the while.
    struct Sweepers {
        // Members are initialised before this body runs, so stop is already false when the first
        // thread reads it.
        explicit Sweepers(const std::string& folder)
        {
            for (std::thread& t : threads)
                t = std::thread([this, folder] {
                    while (!stop)
                        SweepLeftStagingFolders(folder);
                });
        }
        // The threads must be joined here, since destroying a joinable std::thread ends the
        // program. This also runs when an ASSERT leaves the test early, and before the target
        // folder, declared earlier, is removed.
        ~Sweepers()
        {
            stop = true;
            for (std::thread& t : threads)
                t.join();
        }
        std::atomic<bool> stop{false};
        std::thread threads[2];
    } sweepers(target.Path().string());
    // A sweep can slip in only between making the folder and locking it, so many rounds are needed
    // to meet that moment.
    for (int i = 0; i < 5000; ++i) {
        StagingFolder staging(target.Path().string());
        struct stat named, held;
        ASSERT_EQ(::stat(staging.Path().c_str(), &named), 0) << "the folder was swept away: " << i;
        ASSERT_EQ(::fstat(staging.Descriptor(), &held), 0);
        // The path and the held descriptor must lead to one inode. If a sweep had removed the
        // folder first, the descriptor would hold a deleted one while the path named nothing or
        // another folder.
        ASSERT_EQ(named.st_ino, held.st_ino) << i;
    }
}

}  // namespace
