#include "app/saving/FolderCopy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct timespec MtimeOf(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mtim;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

void SetMtime(const fs::path& path, time_t seconds, int flags = 0)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, flags), 0) << path;
}

std::set<std::string> Tree(const fs::path& root)
{
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(entry.path().lexically_relative(root).string() + (entry.is_symlink() ? "@" : entry.is_directory() ? "/" : ""));
    return entries;
}

class FolderCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.IsValid());
        fs::create_directories(Source());
        fs::create_directories(Target());
        previousUmask_ = ::umask(022);
    }
    void TearDown() override { ::umask(previousUmask_); }

    fs::path Source() const { return dir_.Path() / "src" / "photos"; }
    fs::path Target() const { return dir_.Path() / "target"; }

    TempFolder dir_;
    mode_t previousUmask_ = 022;
    std::string failedAt_;
};

TEST_F(FolderCopy, CopiesFilesFoldersAndLinksWithTheirModesAndTimesAndSkipsSpecialFiles)
{
    fs::create_directories(Source() / "nested" / "deeper");
    WriteFileBytes(Source() / "a.txt", "a");
    WriteFileBytes(Source() / "nested" / "run.sh", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((Source() / "nested" / "run.sh").c_str(), 0755), 0);
    WriteFileBytes(Source() / "nested" / "deeper" / "secret", "s");
    ASSERT_EQ(::chmod((Source() / "nested" / "deeper" / "secret").c_str(), 0600), 0);
    WriteFileBytes(dir_.Path() / "outside.txt", "never copied");
    fs::create_symlink("a.txt", Source() / "link");
    fs::create_symlink("../nowhere", Source() / "nested" / "dangling");
    fs::create_symlink(dir_.Path() / "outside.txt", Source() / "absolute");
    fs::create_directory_symlink(dir_.Path(), Source() / "loop");  // followed, it would never end
    ASSERT_EQ(::mkfifo((Source() / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((Source() / "nested").c_str(), 0750), 0);
    SetMtime(Source() / "a.txt", 1000000000);
    SetMtime(Source() / "link", 1000000001, AT_SYMLINK_NOFOLLOW);
    SetMtime(Source() / "nested" / "deeper", 1000000002);
    SetMtime(Source() / "nested", 1000000003);
    SetMtime(Source(), 1000000004);

    const std::optional<std::string> copy = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);
    ASSERT_TRUE(copy.has_value()) << failedAt_ << ": " << std::strerror(errno);
    const fs::path made = *copy;
    EXPECT_EQ(made, Target() / "photos");

    EXPECT_EQ(Tree(made), (std::set<std::string>{"a.txt", "link@", "absolute@", "loop@", "nested/", "nested/run.sh",
                                                 "nested/dangling@", "nested/deeper/", "nested/deeper/secret"}));
    EXPECT_EQ(ReadFileBytes(made / "nested" / "deeper" / "secret"), "s");
    EXPECT_EQ(fs::read_symlink(made / "link"), "a.txt");
    EXPECT_EQ(fs::read_symlink(made / "nested" / "dangling"), "../nowhere");
    EXPECT_EQ(fs::read_symlink(made / "absolute"), dir_.Path() / "outside.txt");
    EXPECT_EQ(ModeOf(made / "nested" / "run.sh"), 0755u);
    EXPECT_EQ(ModeOf(made / "nested" / "deeper" / "secret"), 0600u);
    EXPECT_EQ(ModeOf(made / "nested"), 0750u);
    EXPECT_EQ(MtimeOf(made / "a.txt").tv_sec, 1000000000);
    EXPECT_EQ(MtimeOf(made / "link").tv_sec, 1000000001);
    EXPECT_EQ(MtimeOf(made / "nested" / "deeper").tv_sec, 1000000002);
    EXPECT_EQ(MtimeOf(made / "nested").tv_sec, 1000000003);
    EXPECT_EQ(MtimeOf(made).tv_sec, 1000000004);
}

TEST_F(FolderCopy, TakenNamesAreSkippedAndAReadOnlyFolderIsStillFilled)
{
    fs::create_directories(Source() / "locked");
    WriteFileBytes(Source() / "locked" / "x", "x");
    ASSERT_EQ(::chmod((Source() / "locked").c_str(), 0555), 0);
    fs::create_directory(Target() / "photos");
    WriteFileBytes(Target() / "photos(1)", "a file");

    const std::optional<std::string> copy = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);
    ::chmod((Source() / "locked").c_str(), 0755);
    ASSERT_TRUE(copy.has_value()) << failedAt_;
    EXPECT_EQ(*copy, (Target() / "photos(2)").string());
    EXPECT_EQ(ReadFileBytes(Target() / "photos(2)" / "locked" / "x"), "x");
    EXPECT_EQ(ModeOf(Target() / "photos(2)" / "locked"), 0555u);
    ::chmod((Target() / "photos(2)" / "locked").c_str(), 0755);
}

TEST_F(FolderCopy, FailurePartWayRemovesEverythingItCreated)
{
    fs::create_directories(Source() / "a");
    WriteFileBytes(Source() / "a" / "small", "fits");
    WriteFileBytes(Source() / "a" / "big", std::string(1 << 20, 'x'));
    fs::create_directories(Source() / "b");
    WriteFileBytes(Source() / "b" / "small", "fits");

    std::optional<std::string> copy;
    int error = 0;
    {
        const FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.Applied());
        copy = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);
        error = errno;
    }

    EXPECT_FALSE(copy.has_value());
    EXPECT_EQ(failedAt_, (Source() / "a" / "big").string());
    EXPECT_EQ(error, EFBIG);
    EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(FolderCopy, UnreadableFileInsideFailsTheWholeFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    fs::create_directories(Source() / "a");
    WriteFileBytes(Source() / "a" / "closed", "x");
    ASSERT_EQ(::chmod((Source() / "a" / "closed").c_str(), 0), 0);
    EXPECT_FALSE(CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_).has_value());
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(FolderCopy, AFolderIsNeverCopiedIntoItself)
{
    fs::create_directories(Source() / "inside");
    EXPECT_FALSE(CopyFolderToNew(Source().string(), (Source() / "inside" / "photos").string(), failedAt_).has_value());
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(CopyFolderToNew(Source().string(), (Source() / "photos").string(), failedAt_).has_value());
    EXPECT_TRUE(fs::is_empty(Source() / "inside"));
    EXPECT_FALSE(CopyFolderToNew((dir_.Path() / "missing").string(), (Target() / "m").string(), failedAt_).has_value());
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
