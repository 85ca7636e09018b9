#include "app/saving/FolderCopy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include "app/saving/CopyControl.h"
#include "app/saving/NewFiles.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchImage.h"
#include "support/ScratchVfat.h"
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

// ---- Swapped folders, killed copies, bind mounts, file systems without Unix modes ----

// Runs a hook in the middle of a copy: once, when its first file has been written or its first
// chunk copied.
class MidCopy final : public CopyControl {
public:
    explicit MidCopy(std::function<void()> hook) : hook_(std::move(hook)) {}
    bool Cancelled() const override { return false; }
    void Copied(std::uint64_t) override { Run(); }
    void FileEnded() override { Run(); }

private:
    void Run()
    {
        if (hook_)
            std::exchange(hook_, nullptr)();
    }
    std::function<void()> hook_;
};

// The first folder named name below root, whatever hidden name the copy is built under.
fs::path FindFolder(const fs::path& root, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink() && entry.path().filename() == name)
            return entry.path();
    return {};
}

void SwapForLink(const fs::path& folder, const fs::path& to)
{
    fs::rename(folder, fs::path(folder.string() + ".moved"));
    fs::create_directory_symlink(to, folder);
}

// Every regular file's bytes below root, links not followed.
std::multiset<std::string> Contents(const fs::path& root)
{
    std::multiset<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink())
            contents.insert(ReadFileBytes(entry.path()));
    return contents;
}

TEST_F(FolderCopy, TargetSubfolderSwappedForALinkMidCopyLeadsNothingOutside)
{
    fs::create_directories(Source() / "sub");
    for (int i = 0; i < 8; ++i)
        WriteFileBytes(Source() / "sub" / ("f" + std::to_string(i)), "inside");
    const fs::path outside = dir_.Path() / "outside";
    fs::create_directory(outside);
    ASSERT_EQ(::chmod(outside.c_str(), 0700), 0);

    MidCopy swap([&] { SwapForLink(FindFolder(Target(), "sub"), outside); });
    ScopedCopyControl watched(swap);
    CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);

    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(ModeOf(outside), 0700u);
    EXPECT_EQ(Contents(Target()).count("inside"), 8u);
}

TEST_F(FolderCopy, SourceSubfolderSwappedForALinkMidCopyCopiesNothingFromOutside)
{
    const fs::path elsewhere = dir_.Path() / "elsewhere";
    for (const fs::path& root : {Source() / "top", elsewhere}) {
        fs::create_directories(root / "sub");
        const std::string bytes = root == elsewhere ? "secret" : "dropped";
        for (int i = 0; i < 6; ++i) {
            WriteFileBytes(root / ("f" + std::to_string(i)), bytes);
            WriteFileBytes(root / "sub" / ("g" + std::to_string(i)), bytes);
        }
    }

    MidCopy swap([&] { SwapForLink(Source() / "top", elsewhere); });
    ScopedCopyControl watched(swap);
    const std::optional<std::string> copy = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);

    ASSERT_TRUE(copy.has_value()) << failedAt_ << ": " << std::strerror(errno);
    EXPECT_EQ(Contents(*copy).count("secret"), 0u);
    EXPECT_EQ(Contents(*copy).count("dropped"), 12u);
}

// The child process copies and is killed in the middle; answers its wait status.
int KilledMidCopy(const std::function<void()>& copy)
{
    const pid_t child = ::fork();
    if (child == 0) {
        MidCopy kill([] { ::raise(SIGKILL); });
        ScopedCopyControl watched(kill);
        copy();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

std::set<int> OpenDescriptors()
{
    std::set<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
        fds.insert(std::stoi(entry.path().filename().string()));
    return fds;
}

TEST_F(FolderCopy, EveryDescriptorTheCopyHoldsIsClosedOnExec)
{
    fs::create_directories(Source() / "a" / "b");
    WriteFileBytes(Source() / "a" / "b" / "deep", "d");
    const std::set<int> before = OpenDescriptors();
    std::vector<int> inheritable;
    MidCopy look([&] {
        for (int fd : OpenDescriptors())
            if (!before.count(fd) && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0)
                inheritable.push_back(fd);
    });
    ScopedCopyControl watched(look);
    ASSERT_TRUE(CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_).has_value());
    EXPECT_TRUE(inheritable.empty()) << inheritable.size() << " descriptors would pass to a started program";
}

TEST_F(FolderCopy, ACopyKilledMidwayLeavesNothingUnderAFinalNameAndItsRestIsSweptLater)
{
    const std::string big(20 << 20, 'b');  // more than one copy chunk
    WriteFileBytes(dir_.Path() / "big.bin", big);
    fs::create_directories(Source() / "sub");
    WriteFileBytes(Source() / "sub" / "big.bin", big);

    const int fileStatus = KilledMidCopy([&] { CopyToNewFile((dir_.Path() / "big.bin").string(), (Target() / "big.bin").string()); });
    const int folderStatus = KilledMidCopy([&] {
        std::string failedAt;
        CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt);
    });
    ASSERT_TRUE(WIFSIGNALED(fileStatus) && WTERMSIG(fileStatus) == SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(folderStatus) && WTERMSIG(folderStatus) == SIGKILL);
    for (const auto& entry : fs::directory_iterator(Target()))
        EXPECT_EQ(entry.path().filename().string().front(), '.') << entry.path();

    // Nobody holds the half-built folder any more: the next folder copy there removes it.
    ASSERT_TRUE(CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_).has_value());
    EXPECT_EQ(Tree(Target()), (std::set<std::string>{"photos/", "photos/sub/", "photos/sub/big.bin"}));
}

TEST_F(FolderCopy, ACopyIntoItselfThroughABindMountIsRefused)
{
    fs::create_directories(Source() / "mounted");
    WriteFileBytes(Source() / "a.txt", "a");
    const pid_t child = ::fork();
    if (child == 0) {
        // A private mount namespace: the mount ends with the child.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(Target().c_str(), (Source() / "mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        std::string failedAt;
        const bool copied = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt).has_value();
        ::_exit(copied ? 1 : errno == EINVAL ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot bind-mount here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(FolderCopy, CopiesOntoVfatWhichRefusesModes)
{
    ScratchVfat fat(ScratchVfat::Driver::Kernel);
    if (!fat.Mounted())
        GTEST_SKIP() << "cannot mount a vfat image here";
    fs::create_directories(Source() / "nested");
    WriteFileBytes(Source() / "a.txt", "a");
    WriteFileBytes(Source() / "nested" / "b.txt", "b");
    ASSERT_EQ(::chmod((Source() / "nested").c_str(), 0750), 0);
    SetMtime(Source() / "a.txt", 1000000000);

    const std::optional<std::string> copy = CopyFolderToNew(Source().string(), (fat.Root() / "photos").string(), failedAt_);
    ASSERT_TRUE(copy.has_value()) << failedAt_ << ": " << std::strerror(errno);
    EXPECT_EQ(*copy, (fat.Root() / "photos").string());
    EXPECT_EQ(Tree(fat.Root()), (std::set<std::string>{"photos/", "photos/a.txt", "photos/nested/", "photos/nested/b.txt"}));
    EXPECT_EQ(ReadFileBytes(fat.Root() / "photos" / "nested" / "b.txt"), "b");
    EXPECT_EQ(MtimeOf(fat.Root() / "photos" / "a.txt").tv_sec, 1000000000);
}

}  // namespace

namespace {

// USB sticks are mostly FAT, exFAT or NTFS, often mounted through FUSE; FAT through FUSE loses
// a folder's contents when the folder is renamed.
struct StickCase {
    const char* name;
    ScratchImage::Kind kind;
    bool inPlace;  // the copy must be built under its final name
};

class FolderCopyOntoStick : public ::testing::TestWithParam<StickCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.IsValid());
        fs::create_directories(Source() / "nested" / "deeper");
        WriteFileBytes(Source() / "a.txt", "a");
        WriteFileBytes(Source() / "nested" / "b.txt", std::string(300000, 'b'));
        WriteFileBytes(Source() / "nested" / "deeper" / "c.txt", "c");
    }

    fs::path Source() const { return dir_.Path() / "photos"; }

    TempFolder dir_;
    std::string failedAt_;
};

std::string Listing(const fs::path& root)
{
    std::string listing;
    for (const std::string& entry : Tree(root))
        listing += entry + " ";
    return listing;
}

const std::set<std::string> kWhole{"a.txt", "nested/", "nested/b.txt", "nested/deeper/", "nested/deeper/c.txt"};

TEST_P(FolderCopyOntoStick, ArrivesWholeUnderEachFreeName)
{
    ScratchImage stick(GetParam().kind);
    if (!stick.Mounted())
        GTEST_SKIP() << stick.WhyNot();
    for (const char* expected : {"photos", "photos(1)"}) {
        bool inPlace = !GetParam().inPlace;
        const std::optional<std::string> copy =
            CopyFolderToNew(Source().string(), (stick.Root() / "photos").string(), failedAt_, &inPlace);
        ASSERT_TRUE(copy.has_value()) << failedAt_ << ": " << std::strerror(errno);
        EXPECT_EQ(*copy, (stick.Root() / expected).string());
        EXPECT_EQ(Tree(*copy), kWhole);
        EXPECT_TRUE(ReadFileBytes(fs::path(*copy) / "nested" / "b.txt") == std::string(300000, 'b'));
        EXPECT_EQ(inPlace, GetParam().inPlace);
    }
    EXPECT_EQ(Tree(stick.Root()).size(), 2 * (kWhole.size() + 1)) << "something else was left on the stick: " << Listing(stick.Root());
}

TEST_P(FolderCopyOntoStick, WhileItIsFilledItsFinalNameIsFreeOrHeldLocked)
{
    ScratchImage stick(GetParam().kind);
    if (!stick.Mounted())
        GTEST_SKIP() << stick.WhyNot();
    const fs::path final = stick.Root() / "photos";
    bool looked = false;
    MidCopy look([&] {
        looked = true;
        if (!GetParam().inPlace) {
            EXPECT_FALSE(fs::exists(final)) << "named before it was whole";
            return;
        }
        const int fd = ::open(final.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "not built under its final name";
        errno = 0;
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "not held locked while it is filled";
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::close(fd);
    });
    ScopedCopyControl watched(look);
    ASSERT_TRUE(CopyFolderToNew(Source().string(), final.string(), failedAt_).has_value()) << std::strerror(errno);
    EXPECT_TRUE(looked);
    EXPECT_EQ(Tree(final), kWhole);
}

TEST_P(FolderCopyOntoStick, FailurePartWayLeavesNothing)
{
    ScratchImage stick(GetParam().kind);
    if (!stick.Mounted())
        GTEST_SKIP() << stick.WhyNot();
    std::optional<std::string> copy;
    int error = 0;
    {
        const FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.Applied());
        copy = CopyFolderToNew(Source().string(), (stick.Root() / "photos").string(), failedAt_);
        error = errno;
    }
    EXPECT_FALSE(copy.has_value());
    EXPECT_EQ(failedAt_, (Source() / "nested" / "b.txt").string());
    EXPECT_EQ(error, EFBIG);
    EXPECT_TRUE(fs::is_empty(stick.Root())) << Listing(stick.Root());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FolderCopyOntoStick,
                         ::testing::Values(StickCase{"ExfatFuse", ScratchImage::Kind::ExfatFuse, false},
                                           StickCase{"NtfsFuse", ScratchImage::Kind::NtfsFuse, false},
                                           StickCase{"FatFuse", ScratchImage::Kind::FatFuse, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

dev_t DeviceOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_dev;
}

// One stick pulled and another put in while the program runs: the second may get the first's
// device number, and with it the first's answer about folder renames.
TEST(FolderCopyOntoSwappedStick, AFolderTheRenameEmptiedIsNeitherKeptNorReportedSaved)
{
    TempFolder dir;
    const fs::path source = dir.Path() / "photos";
    fs::create_directories(source / "nested");
    WriteFileBytes(source / "nested" / "b.txt", "b");
    std::string failedAt;
    dev_t first = 0;
    {
        ScratchImage ntfs(ScratchImage::Kind::NtfsFuse);
        if (!ntfs.Mounted())
            GTEST_SKIP() << ntfs.WhyNot();
        first = DeviceOf(ntfs.Root());
        ASSERT_TRUE(CopyFolderToNew(source.string(), (ntfs.Root() / "photos").string(), failedAt).has_value());
    }
    ScratchImage fat(ScratchImage::Kind::FatFuse);
    if (!fat.Mounted())
        GTEST_SKIP() << fat.WhyNot();
    if (DeviceOf(fat.Root()) != first)
        GTEST_SKIP() << "the FAT image got another device number than the NTFS one, so there is no stale answer";

    bool inPlace = true;
    errno = 0;
    EXPECT_FALSE(CopyFolderToNew(source.string(), (fat.Root() / "photos").string(), failedAt, &inPlace).has_value());
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(failedAt, (fat.Root() / "photos").string());
    EXPECT_FALSE(inPlace);
    EXPECT_TRUE(fs::is_empty(fat.Root())) << Listing(fat.Root());
}

}  // namespace
