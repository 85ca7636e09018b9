/*
 * Checks the running totals a StagingWatch keeps of a folder tree while files are written, linked,
 * moved and removed in it. The watch is given an open descriptor of a temporary folder, and
 * changes come in only as it is asked to wait, so tests alter the disk, settle, and then compare
 * counts and bytes for each top-level entry. Further tests cover entries that leave the tree,
 * names that are not plain files of their own, an overflowing event queue and files still open for
 * writing.
 */
#include "app/saving/StagingWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void Write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A watched folder; Settle takes in every change made so far.
class Watched {
public:
    // Members are initialised in the order they are declared, so folder_, fd_ and watch_ must stay
    // in that order: each needs the one before it.
    Watched() : fd_(::open(folder_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), watch_(fd_) {}
    ~Watched() { ::close(fd_); }
    const fs::path& Path() const { return folder_.Path(); }
    StagingWatch& Watch() { return watch_; }
    void Settle()
    {
        // Wait returns true when changes came in, so the loop ends after the first 50 ms without
        // any.
        while (watch_.Wait(50ms)) {
        }
    }

private:
    TempFolder folder_;
    int fd_;
    StagingWatch watch_;
};

TEST(StagingWatch, SumsUpEachEntryAsItIsWrittenFoldersMadeInOneGoIncluded)
{
    Watched w;
    EXPECT_TRUE(w.Watch().Empty());
    EXPECT_FALSE(w.Watch().EverWritten());
    Write(w.Path() / "a.txt", "12345");
    // Made deeper before any watch on them could be set.
    Write(w.Path() / "dir" / "sub" / "deep" / "x.bin", std::string(1000, 'x'));
    Write(w.Path() / "dir" / "y.txt", "yy");
    w.Settle();
    EXPECT_TRUE(w.Watch().EverWritten());
    EXPECT_EQ(w.Watch().SumOf("a.txt").files, 1);
    EXPECT_EQ(w.Watch().SumOf("a.txt").bytes, 5u);
    EXPECT_EQ(w.Watch().SumOf("dir").files, 2);
    EXPECT_EQ(w.Watch().SumOf("dir").bytes, 1002u);
    // 5 bytes of a.txt, 1000 of x.bin and 2 of y.txt.
    EXPECT_EQ(w.Watch().Bytes(), 1007u);

    // Written on in a folder made after the first look.
    Write(w.Path() / "dir" / "sub" / "deep" / "x.bin", "short now");
    Write(w.Path() / "dir" / "sub" / "new" / "z.txt", "z");
    w.Settle();
    EXPECT_EQ(w.Watch().SumOf("dir").files, 3);
    // x.bin was cut from 1000 bytes to 9, so dir now holds 9 + 2 + 1. Adding the new size to the
    // old would give over a thousand.
    EXPECT_EQ(w.Watch().SumOf("dir").bytes, 12u);

    fs::remove(w.Path() / "dir" / "y.txt");
    w.Settle();
    EXPECT_EQ(w.Watch().SumOf("dir").files, 2);
    // 17 bytes less the 2 of the removed y.txt.
    EXPECT_EQ(w.Watch().Bytes(), 15u);
}

TEST(StagingWatch, AnEntryMovedAwayIsForgottenWithAllInItAndItsFoldersAreNoLongerWatched)
{
    Watched w;
    TempFolder elsewhere;
    Write(w.Path() / "dir" / "sub" / "a.txt", "a");
    // Shares its first letters with dir, so forgetting by bare name prefix would wrongly drop this
    // entry too.
    Write(w.Path() / "dir b" / "b.txt", "b");
    w.Settle();
    fs::rename(w.Path() / "dir", elsewhere.Path() / "dir");
    w.Settle();
    EXPECT_EQ(w.Watch().SumOf("dir").files, 0);
    EXPECT_EQ(w.Watch().SumOf("dir b").files, 1);
    EXPECT_EQ(w.Watch().Bytes(), 1u);
    // Written where it went: nothing of the staging folder.
    Write(elsewhere.Path() / "dir" / "sub" / "more.txt", "more");
    // inotify watches follow the folder and not its path, so without being taken off they would
    // still report this write.
    EXPECT_FALSE(w.Watch().Wait(200ms));
    EXPECT_EQ(w.Watch().Bytes(), 1u);
    fs::remove_all(w.Path() / "dir b");
    w.Settle();
    EXPECT_TRUE(w.Watch().Empty());
}

TEST(StagingWatch, ForgetsAnEntryMovedOutBeforeItsEventsComeIn)
{
    Watched w;
    TempFolder target;
    Write(w.Path() / "dir" / "a.txt", "a");
    w.Settle();
    fs::rename(w.Path() / "dir", target.Path() / "dir");
    // Called with the events of the move still unread, so the entry must go from the totals
    // without their help.
    w.Watch().Forget("dir");
    EXPECT_TRUE(w.Watch().Empty());
    Write(target.Path() / "dir" / "later.txt", "later");
    // Takes in the late events of the move, and the write made after it, neither of which may
    // bring the entry back.
    w.Settle();
    EXPECT_TRUE(w.Watch().Empty());
    EXPECT_EQ(w.Watch().Bytes(), 0u);
}

TEST(StagingWatch, NamesWhatIsThereUnderTwoNamesAndWhatIsNoFile)
{
    Watched w;
    TempFolder outside;
    Write(outside.Path() / "theirs.txt", "theirs");
    Write(w.Path() / "dir" / "plain.txt", "plain");
    fs::create_hard_link(outside.Path() / "theirs.txt", w.Path() / "dir" / "linked.txt");
    ASSERT_EQ(::mkfifo((w.Path() / "dir" / "pipe").c_str(), 0600), 0);
    fs::create_symlink("plain.txt", w.Path() / "dir" / "link");
    Write(w.Path() / "other.txt", "o");
    w.Settle();
    // The symbolic link is not listed, though it is no regular file. linked.txt is, for its link
    // count of 2, and pipe for its type. Vectors are compared, so the order counts as well.
    EXPECT_EQ(w.Watch().OddOnesIn("dir"), (std::vector<std::string>{"dir/linked.txt", "dir/pipe"}));
    EXPECT_TRUE(w.Watch().OddOnesIn("other.txt").empty());
    // A second name given to a file already there makes both odd.
    fs::create_hard_link(w.Path() / "other.txt", w.Path() / "other2.txt");
    w.Settle();
    EXPECT_EQ(w.Watch().OddOnesIn("other.txt"), std::vector<std::string>{"other.txt"});
    EXPECT_EQ(w.Watch().OddOnesIn("other2.txt"), std::vector<std::string>{"other2.txt"});
}

TEST(StagingWatch, MoreChangesThanTheKernelQueuesAreCountedRight)
{
    Watched w;
    int max = 16384;
    // If the file cannot be opened, the extraction leaves max at the value above.
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> max;
    // Each file causes at least one event and nothing calls Wait while they are written, so the
    // queue overflows and the kernel drops the rest. With a limit of 16384 this makes 18384 files,
    // and the right total can come only from looking at the folder again.
    const int files = max + 2000;
    fs::create_directory(w.Path() / "dir");
    // The folder must be watched before the files come, or its first listing could count them
    // without an overflow.
    w.Settle();
    for (int i = 0; i < files; ++i)
        Write(w.Path() / "dir" / (std::to_string(i) + ".txt"), "x");
    w.Settle();
    EXPECT_EQ(w.Watch().SumOf("dir").files, files);
    EXPECT_EQ(w.Watch().Bytes(), static_cast<std::uint64_t>(files));
}

TEST(StagingWatch, KnowsWhileAFileOfTheTreeIsHeldOpenForWriting)
{
    Watched w;
    Write(w.Path() / "dir" / "closed.txt", "done");
    w.Settle();
    EXPECT_FALSE(w.Watch().Held()) << "its own descriptor of the folder does not count";
    {
        // Stays open to the end of the block, which is what Held has to notice.
        std::ofstream open(w.Path() / "dir" / "open.txt");
        w.Settle();
        EXPECT_TRUE(w.Watch().Held());
    }
    {
        std::ifstream reading(w.Path() / "dir" / "closed.txt");
        EXPECT_FALSE(w.Watch().Held()) << "a file open for reading is written no more";
    }
    // No Settle stands between the closing of the files and this question, so Held has to give the
    // present state by itself.
    EXPECT_FALSE(w.Watch().Held());
}

}  // namespace
