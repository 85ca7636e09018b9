/*
 * Takes hidden temporaries through their life in real folders: made under a hidden name, published
 * under a final one, or swept up after a process that died. The fixture opens a new folder for
 * each test; the calls work through its descriptor, while the checks look at the same folder by
 * path. The sweep tests vary who holds or owns an entry. The publishing tests vary whether the
 * wanted name is taken and, in a child whose system calls are refused, which ways of publishing
 * are left.
 */
#include "platform/posix/HiddenTemporary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "support/RefusedSyscalls.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class HiddenTemporary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.IsValid());
        folder_ = ::open(dir_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
    }
    void TearDown() override { ::close(folder_); }
    TempFolder dir_;
    // Stays -1 when SetUp stops early; TearDown runs even then, and closing -1 merely fails.
    int folder_ = -1;
};

TEST_F(HiddenTemporary, TheSweepRemovesOnlyWhatNobodyHolds)
{
    std::string heldFile, heldFolder;
    // This descriptor and the next stay open until the checks are done, so their entries stand for
    // work still under way. The stale ones below are written with nothing left open on them.
    const int file = platform::CreateHiddenFile(folder_, 0600, heldFile);
    const int folder = platform::CreateHiddenFolder(folder_, heldFolder);
    ASSERT_GE(file, 0);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(heldFile.front(), '.');
    // Left by processes that died: a file, and a half-built folder with a read-only part.
    const fs::path staleFile = dir_.Path() / ".dropbasket-partial-00000000000000aa";
    const fs::path staleFolder = dir_.Path() / ".dropbasket-partial-00000000000000bb";
    WriteFileBytes(staleFile, "half");
    fs::create_directories(staleFolder / "locked");
    // Written before the chmod, since mode 0500 takes away the right to add or remove entries. The
    // sweep has to regain that right before it can empty the folder, except as root, whom the mode
    // does not bind.
    WriteFileBytes(staleFolder / "locked" / "x", "x");
    ::chmod((staleFolder / "locked").c_str(), 0500);
    // Nobody holds this file either; only its lack of the hidden prefix keeps it.
    WriteFileBytes(dir_.Path() / "mine.txt", "not a temporary");

    platform::SweepHiddenTemporaries(folder_);

    EXPECT_FALSE(fs::exists(staleFile));
    EXPECT_FALSE(fs::exists(staleFolder));
    EXPECT_TRUE(fs::exists(dir_.Path() / heldFile));
    EXPECT_TRUE(fs::is_directory(dir_.Path() / heldFolder));
    EXPECT_TRUE(fs::exists(dir_.Path() / "mine.txt"));
    ::close(file);
    ::close(folder);
}

// A program that ends stops the sweep; the next one takes the rest.
TEST_F(HiddenTemporary, TheSweepStopsWhenToldLeavingTheRestForTheNext)
{
    const fs::path stale = dir_.Path() / ".dropbasket-partial-00000000000000dd";
    fs::create_directories(stale / "dir");
    WriteFileBytes(stale / "dir" / "x", "x");

    platform::SweepHiddenTemporaries(folder_, [] { return true; });
    // The deepest file is the one looked at, so a sweep that began emptying the folder before
    // asking would show.
    EXPECT_EQ(ReadFileBytes(stale / "dir" / "x"), "x");

    TempFolder again;  // a folder just swept is not looked through again at once
    // A rename works only within one file system, so both temporary folders must lie on the same
    // one.
    fs::rename(stale, again.Path() / stale.filename());
    const int fd = ::open(again.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    platform::SweepHiddenTemporaries(fd);
    ::close(fd);
    EXPECT_TRUE(fs::is_empty(again.Path()));
}

// In a folder others may write into, what carries the hidden prefix may be another user's, or
// hold something of theirs: it stays.
struct ForeignCase {
    const char* name;
    // The cases below are lambdas without captures, which convert to this pointer; they return
    // void, as ASSERT_EQ requires.
    void (*make)(const fs::path& temporary);
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class TheSweepLeaves : public HiddenTemporary, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(TheSweepLeaves, WhatIsNotWhollyThisUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const fs::path temporary = dir_.Path() / ".dropbasket-partial-00000000000000cc";
    GetParam().make(temporary);

    platform::SweepHiddenTemporaries(folder_);

    // symlink_status looks at the entry itself and would not follow a link.
    EXPECT_TRUE(fs::exists(fs::symlink_status(temporary)));
    if (fs::is_directory(temporary)) {
        EXPECT_EQ(ReadFileBytes(temporary / "their.txt"), "theirs");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Foreign, TheSweepLeaves,
    ::testing::Values(ForeignCase{"AnotherUsersFile",
                                  [](const fs::path& temporary) {
                                      WriteFileBytes(temporary, "theirs");
                                      ASSERT_EQ(::chown(temporary.c_str(), 65534, 65534), 0);
                                  }},
                      ForeignCase{"AnotherUsersFolder",
                                  [](const fs::path& temporary) {
                                      fs::create_directory(temporary);
                                      WriteFileBytes(temporary / "their.txt", "theirs");
                                      ASSERT_EQ(::chown(temporary.c_str(), 65534, 65534), 0);
                                  }},
                      ForeignCase{"AFolderHoldingAnotherUsersFile",
                                  [](const fs::path& temporary) {
                                      fs::create_directory(temporary);
                                      WriteFileBytes(temporary / "their.txt", "theirs");
                                      ASSERT_EQ(::chown((temporary / "their.txt").c_str(), 65534, 65534), 0);
                                  }},
                      ForeignCase{"AFolderHoldingAnotherUsersFileDeepDown",
                                  [](const fs::path& temporary) {
                                      fs::create_directories(temporary / "a" / "b");
                                      // This file stays with the user running the test, and only
                                      // deep.txt is given away. As their.txt must survive too, the
                                      // sweep has to look through the whole tree before it deletes
                                      // anything.
                                      WriteFileBytes(temporary / "their.txt", "theirs");
                                      WriteFileBytes(temporary / "a" / "b" / "deep.txt", "theirs");
                                      ASSERT_EQ(::chown((temporary / "a" / "b" / "deep.txt").c_str(), 65534, 65534), 0);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HiddenTemporary, PublishingNeverReplacesAndRemovalFollowsNoLink)
{
    std::string hidden;
    const int fd = platform::CreateHiddenFile(folder_, 0644, hidden);
    ASSERT_GE(fd, 0);
    ::close(fd);
    WriteFileBytes(dir_.Path() / "taken", "keep");
    fs::create_directory(dir_.Path() / "empty folder");
    EXPECT_FALSE(platform::PublishHidden(folder_, hidden, "taken", false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(platform::PublishHidden(folder_, hidden, "empty folder", false));
    EXPECT_EQ(errno, EEXIST);
    // The two refusals above must leave the hidden file in place, or there would be nothing to
    // publish here.
    EXPECT_TRUE(platform::PublishHidden(folder_, hidden, "free", false));
    EXPECT_FALSE(fs::exists(dir_.Path() / hidden));
    EXPECT_EQ(ReadFileBytes(dir_.Path() / "taken"), "keep");

    const fs::path outside = dir_.Path() / "outside";
    fs::create_directory(outside);
    WriteFileBytes(outside / "kept", "k");
    fs::create_directories(dir_.Path() / "tree" / "sub");
    // A removal that followed this link would empty the folder outside; only the link itself may
    // go.
    fs::create_directory_symlink(outside, dir_.Path() / "tree" / "sub" / "link");
    platform::RemoveTree(folder_, "tree");
    EXPECT_FALSE(fs::exists(dir_.Path() / "tree"));
    EXPECT_EQ(ReadFileBytes(outside / "kept"), "k");
}

// Where renaming has no "do not replace" flag (some FUSE and network file systems), and where
// there are no hard links either, publishing takes its other ways; the kernel here is made to
// refuse like those file systems do.
struct FallbackCase {
    const char* name;
    std::vector<RefusedSyscall> refused;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class PublishFallback : public HiddenTemporary, public ::testing::WithParamInterface<FallbackCase> {
protected:
    // directory_iterator skips only the dot and dot-dot entries, so a hidden name left behind
    // appears in the set.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// Leaves the enclosing function with a message, so the child can hand its first failure to the
// parent as text; an empty string means that all went well.
#define CHECK(condition, what) \
    if (!(condition))          \
    return std::string(what) + " (" + std::strerror(errno) + ")"

TEST_P(PublishFallback, NeverReplacesAndLeavesNoHiddenNameBehind)
{
    WriteFileBytes(dir_.Path() / "taken", "keep");
    fs::create_directory(dir_.Path() / "empty folder");
    const int folder = folder_;
    const ChildOutcome outcome = RunRefusing(GetParam().refused, [&]() -> std::string {
        // The name elsewhere is free, so this rename would succeed if the refusal were not in
        // force. Without the check, the test could pass by the ordinary way and prove nothing
        // about the fallbacks.
        CHECK(::renameat2(folder, "taken", folder, "elsewhere", RENAME_NOREPLACE) != 0 && errno == EINVAL,
              "renaming without replacing is still possible, so the fallback is not reached");

        std::string file;
        const int fd = platform::CreateHiddenFile(folder, 0644, file);
        CHECK(fd >= 0, "no hidden file");
        CHECK(::write(fd, "new", 3) == 3, "cannot write the hidden file");
        ::close(fd);
        for (const char* taken : {"taken", "empty folder"}) {
            CHECK(!platform::PublishHidden(folder, file, taken, false), std::string("the file replaced ") + taken);
            CHECK(errno == EEXIST, std::string("publishing onto ") + taken + " did not say the name is taken");
        }
        CHECK(platform::PublishHidden(folder, file, "free", false), "the file was not published");

        std::string tree;
        const int treeFd = platform::CreateHiddenFolder(folder, tree);
        CHECK(treeFd >= 0, "no hidden folder");
        CHECK(::mkdirat(treeFd, "inside", 0755) == 0, "cannot fill the hidden folder");
        ::close(treeFd);
        // Plain rename lets a folder replace an empty one without complaint, so a fallback resting
        // on it could swallow the empty folder. Onto the file it would fail with ENOTDIR, whereas
        // the caller is promised EEXIST for both.
        for (const char* taken : {"taken", "empty folder"}) {
            CHECK(!platform::PublishHidden(folder, tree, taken, true), std::string("the folder replaced ") + taken);
            CHECK(errno == EEXIST, std::string("publishing the folder onto ") + taken + " did not say the name is taken");
        }
        CHECK(platform::PublishHidden(folder, tree, "free folder", true), "the folder was not published");
        return {};
    });
    // Not having run is kept apart from having failed: where the filter cannot be set up, the test
    // is skipped.
    if (!outcome.ran)
        GTEST_SKIP() << "no seccomp filter here: " << outcome.failure;
    EXPECT_EQ(outcome.failure, "");

    // Comparing the full set shows that no hidden name is left and that the trial rename to
    // elsewhere did not happen.
    EXPECT_EQ(Names(), (std::set<std::string>{"taken", "empty folder", "free", "free folder"}));
    EXPECT_EQ(ReadFileBytes(dir_.Path() / "taken"), "keep");
    EXPECT_TRUE(fs::is_empty(dir_.Path() / "empty folder"));
    EXPECT_EQ(ReadFileBytes(dir_.Path() / "free"), "new");
    // The inner folder shows that the tree arrived with its contents, and not just as an empty
    // folder of that name.
    EXPECT_TRUE(fs::is_directory(dir_.Path() / "free folder" / "inside"));
}

// The first case leaves linkat usable, which fails with EEXIST on a taken name and so never
// replaces. The second refuses it as well, with EPERM, the error Linux gives where a file system
// has no hard links. Folders cannot be hard-linked, so publishing one needs another way in both
// cases.
INSTANTIATE_TEST_SUITE_P(Ways, PublishFallback,
    ::testing::Values(
        FallbackCase{"HardLinkWhereRenameHasNoFlags", {{SYS_renameat2, EINVAL, 4}}},
        FallbackCase{"ClaimThenRenameWhereThereAreNoHardLinks", {{SYS_renameat2, EINVAL, 4}, {SYS_linkat, EPERM}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
