#include "platform/posix/HiddenTemporary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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
    int folder_ = -1;
};

TEST_F(HiddenTemporary, TheSweepRemovesOnlyWhatNobodyHolds)
{
    std::string heldFile, heldFolder;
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
    WriteFileBytes(staleFolder / "locked" / "x", "x");
    ::chmod((staleFolder / "locked").c_str(), 0500);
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
    EXPECT_TRUE(platform::PublishHidden(folder_, hidden, "free", false));
    EXPECT_FALSE(fs::exists(dir_.Path() / hidden));
    EXPECT_EQ(ReadFileBytes(dir_.Path() / "taken"), "keep");

    const fs::path outside = dir_.Path() / "outside";
    fs::create_directory(outside);
    WriteFileBytes(outside / "kept", "k");
    fs::create_directories(dir_.Path() / "tree" / "sub");
    fs::create_directory_symlink(outside, dir_.Path() / "tree" / "sub" / "link");
    platform::RemoveTree(folder_, "tree");
    EXPECT_FALSE(fs::exists(dir_.Path() / "tree"));
    EXPECT_EQ(ReadFileBytes(outside / "kept"), "k");
}

}  // namespace
