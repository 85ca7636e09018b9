/*
 * Copies real folder trees with CopyFolderToNew and checks what arrives and what is left behind
 * after a failure, a kill or a swapped folder. The fixture lays out a source and a target in a
 * temporary folder under a fixed umask. To act in the middle of a copy, tests install a MidCopy
 * hook through ScopedCopyControl, or set beforeOpenat, which this program's own openat calls. File
 * systems with special rules are mounted as scratch images or imitated by refusing system calls in
 * a child; tests that cannot get them are skipped.
 */
#include "app/saving/FolderCopy.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QProcess>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include "app/saving/CopyControl.h"
#include "app/saving/NewFiles.h"
#include "support/FileSizeLimit.h"
#include "support/RefusedSyscalls.h"
#include "support/ScratchImage.h"
#include "support/ScratchVfat.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Uses lstat, so for a link it gives the link's own time and not that of what it points to.
struct timespec MtimeOf(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mtim;
}

// Keeps the permission bits together with set-user-ID, set-group-ID and sticky, and drops the file
// type. A failed lstat gives 0, as the struct starts zeroed.
mode_t ModeOf(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Sets access and modification time alike, to whole seconds. Pass AT_SYMLINK_NOFOLLOW to stamp a
// link itself.
void SetMtime(const fs::path& path, time_t seconds, int flags = 0)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, flags), 0) << path;
}

// Lists relative paths, marking links with @ and folders with a slash. The link is asked about
// first because is_directory follows links and would mark a link to a folder as a folder. The
// iterator does not descend through links, so a link to a parent cannot make it loop.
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
        // Not the usual 022, which changes none of the modes checked here; the copy reads the
        // mask once per process, so every case has the same one.
        previousUmask_ = ::umask(027);
    }
    void TearDown() override { ::umask(previousUmask_); }

    fs::path Source() const { return dir_.Path() / "src" / "photos"; }
    fs::path Target() const { return dir_.Path() / "target"; }

    TempFolder dir_;
    // The default matters if SetUp stops before it sets the mask: TearDown still runs and then
    // restores this value.
    mode_t previousUmask_ = 022;
    // Receives the path at which a copy failed, for the checks and the failure messages.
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
    // Opening a FIFO to read would wait for a writer. The pipe has to be left out without failing
    // the copy, so it is missing from the expected tree.
    ASSERT_EQ(::mkfifo((Source() / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((Source() / "nested").c_str(), 0750), 0);
    // Times are set after everything has been created, since adding an entry to a folder changes
    // that folder's own time.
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
    // 0755 less the umask 027 gives 0750, while 0600 has no bits the mask could take and stays as
    // it is.
    EXPECT_EQ(ModeOf(made / "nested" / "run.sh"), 0750u);
    EXPECT_EQ(ModeOf(made / "nested" / "deeper" / "secret"), 0600u);
    EXPECT_EQ(ModeOf(made / "nested"), 0750u);
    EXPECT_EQ(MtimeOf(made / "a.txt").tv_sec, 1000000000);
    EXPECT_EQ(MtimeOf(made / "link").tv_sec, 1000000001);
    // Folder times hold only if they are applied after the contents are in, because each entry
    // made inside would move them on again.
    EXPECT_EQ(MtimeOf(made / "nested" / "deeper").tv_sec, 1000000002);
    EXPECT_EQ(MtimeOf(made / "nested").tv_sec, 1000000003);
    EXPECT_EQ(MtimeOf(made).tv_sec, 1000000004);
}

TEST_F(FolderCopy, TakenNamesAreSkippedAndAReadOnlyFolderIsStillFilled)
{
    fs::create_directories(Source() / "locked");
    WriteFileBytes(Source() / "locked" / "x", "x");
    // Without write permission nothing can be added, so the copy must give its own folder this
    // mode only after filling it. Both folders are made writable again further on, so that their
    // contents can be deleted.
    ASSERT_EQ(::chmod((Source() / "locked").c_str(), 0555), 0);
    // The plain name is taken by a folder and the first numbered one by a file; either kind counts
    // as taken, so the copy must end up as photos(2).
    fs::create_directory(Target() / "photos");
    WriteFileBytes(Target() / "photos(1)", "a file");

    const std::optional<std::string> copy = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);
    ::chmod((Source() / "locked").c_str(), 0755);
    ASSERT_TRUE(copy.has_value()) << failedAt_;
    EXPECT_EQ(*copy, (Target() / "photos(2)").string());
    EXPECT_EQ(ReadFileBytes(Target() / "photos(2)" / "locked" / "x"), "x");
    // 0555 less the umask 027 is 0550.
    EXPECT_EQ(ModeOf(Target() / "photos(2)" / "locked"), 0550u);
    ::chmod((Target() / "photos(2)" / "locked").c_str(), 0755);
}

TEST_F(FolderCopy, FailurePartWayRemovesEverythingItCreated)
{
    fs::create_directories(Source() / "a");
    WriteFileBytes(Source() / "a" / "small", "fits");
    // At 1 MiB this is far above the 64 KiB limit set below, while the files of four bytes fit.
    WriteFileBytes(Source() / "a" / "big", std::string(1 << 20, 'x'));
    fs::create_directories(Source() / "b");
    WriteFileBytes(Source() / "b" / "small", "fits");

    std::optional<std::string> copy;
    int error = 0;
    {
        // The limit lasts for this block only. errno is saved inside it, before the limit is
        // lifted and could change it.
        const FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.Applied());
        copy = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);
        error = errno;
    }

    EXPECT_FALSE(copy.has_value());
    // The failure is reported by the source file's path, not by that of the half-made copy.
    EXPECT_EQ(failedAt_, (Source() / "a" / "big").string());
    EXPECT_EQ(error, EFBIG);
    // Hidden names count too, so a leftover under a temporary name would show here.
    EXPECT_TRUE(fs::is_empty(Target()));
}

// Whether this process reads files whatever their modes say (root, with its capabilities).
bool ReadsEveryFile(const fs::path& folder)
{
    const fs::path probe = folder / "mode-probe";
    WriteFileBytes(probe, "p");
    ::chmod(probe.c_str(), 0);
    // The mode forbids every access, so a successful open means that permissions do not bind this
    // process.
    const int fd = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    fs::remove(probe);
    return fd >= 0;
}

// Marks the environment of the child started below, so that the test can tell it is already the
// second run.
constexpr char kWithoutOverrideVariable[] = "DROPBASKET_TEST_WITHOUT_DAC_OVERRIDE";

TEST_F(FolderCopy, UnreadableFileInsideFailsTheWholeFolder)
{
    if (ReadsEveryFile(dir_.Path())) {
        // Stops an endless chain: if the child can still read everything, it fails here instead of
        // starting another child.
        ASSERT_EQ(std::getenv(kWithoutOverrideVariable), nullptr) << "setpriv left the capabilities to read every file";
        // Root: this case again in a child without the two capabilities that let it read anything.
        const QString self = QStringLiteral("FolderCopy.UnreadableFileInsideFailsTheWholeFolder");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kWithoutOverrideVariable), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same program through setpriv. Taking the capabilities out of the bounding
        // set as well keeps root from regaining them when the program is executed.
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--inh-caps=-dac_override,-dac_read_search"),
                     QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=") + self});
        ASSERT_TRUE(child.waitForStarted()) << "setpriv (util-linux) is needed to drop root's capabilities";
        ASSERT_TRUE(child.waitForFinished(60000));
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output;
        // A filter that matches no test, or a skipped one, also exits with 0, so the output must
        // say that one test passed.
        EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
        return;
    }
    fs::create_directories(Source() / "a");
    WriteFileBytes(Source() / "a" / "closed", "x");
    ASSERT_EQ(::chmod((Source() / "a" / "closed").c_str(), 0), 0);
    EXPECT_FALSE(CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_).has_value());
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(failedAt_, (Source() / "a" / "closed").string());
    EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(FolderCopy, ModesAreLessTheUmaskAsCpMakesThem)
{
    fs::create_directories(Source() / "open" / "inner");
    WriteFileBytes(Source() / "open" / "run", "r");
    for (const fs::path& path : {Source() / "open" / "run", Source() / "open" / "inner", Source() / "open"})
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(Source().c_str(), 0777), 0);

    const std::optional<std::string> copy = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);
    ASSERT_TRUE(copy.has_value()) << failedAt_ << ": " << std::strerror(errno);
    // The empty entry stands for the copied folder itself. 0777 less 027 is 0750 for folders and
    // files alike.
    for (const char* inside : {"", "open", "open/inner", "open/run"})
        EXPECT_EQ(ModeOf(fs::path(*copy) / inside), 0750u) << inside;
}

// Both a target deep inside the source and one directly inside it are refused. The copy would
// otherwise meet its own output while walking the source.
TEST_F(FolderCopy, AFolderIsNeverCopiedIntoItself)
{
    fs::create_directories(Source() / "inside");
    EXPECT_FALSE(CopyFolderToNew(Source().string(), (Source() / "inside" / "photos").string(), failedAt_).has_value());
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(CopyFolderToNew(Source().string(), (Source() / "photos").string(), failedAt_).has_value());
    // The refusal must come before anything is created, so not even an empty folder may be left.
    EXPECT_TRUE(fs::is_empty(Source() / "inside"));
    EXPECT_FALSE(CopyFolderToNew((dir_.Path() / "missing").string(), (Target() / "m").string(), failedAt_).has_value());
    EXPECT_EQ(errno, ENOENT);
}

// ---- Swapped folders, killed copies, bind mounts, file systems without Unix modes ----

// Runs a hook in the middle of a copy: once, when its first file has been written or its first
// chunk copied.
class MidCopy final : public CopyControl {
public:
    // Installed with ScopedCopyControl. Copied and FileEnded both lead to Run, so whichever is
    // reported first fires the hook.
    explicit MidCopy(std::function<void()> hook) : hook_(std::move(hook)) {}
    bool Cancelled() const override { return false; }
    void Copied(std::uint64_t) override { Run(); }
    void FileEnded() override { Run(); }

private:
    void Run()
    {
        // The hook is taken out before it is called, so reports that arrive during or after it
        // find nothing left to run.
        if (hook_)
            std::exchange(hook_, nullptr)();
    }
    std::function<void()> hook_;
};

// The first folder named name below root, whatever hidden name the copy is built under.
fs::path FindFolder(const fs::path& root, const std::string& name)
{
    // Links are left out, so a folder already swapped for a link is not found under its old name.
    // The search ends at the first match and answers an empty path if there is none.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink() && entry.path().filename() == name)
            return entry.path();
    return {};
}

void SwapForLink(const fs::path& folder, const fs::path& to)
{
    // Moving the folder aside keeps its contents, and descriptors already open on it still lead to
    // it. Only lookups by name reach the link that takes its place.
    fs::rename(folder, fs::path(folder.string() + ".moved"));
    fs::create_directory_symlink(to, folder);
}

// Every regular file's bytes below root, links not followed.
std::multiset<std::string> Contents(const fs::path& root)
{
    // A multiset keeps equal contents apart, so tests can count how many files hold the same
    // bytes.
    std::multiset<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink())
            contents.insert(ReadFileBytes(entry.path()));
    return contents;
}

// Called just before each openat of this program; the copy's opens of subfolders are caught
// here, the one moment a swapped folder could still lead them elsewhere.
std::function<void(int dirFd, const char* name, int flags)> beforeOpenat;

}  // namespace

// This program's own openat, passing every call on to the C library's.
extern "C" int openat(int dirFd, const char* name, int flags, ...)
{
    mode_t mode = 0;
    // The mode argument exists only with these flags, and reading it otherwise would be undefined.
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared; a plain nonzero test
    // would take every folder open for one with a mode.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    // Runs before the real call, so a change made by the hook is what that open then meets.
    if (beforeOpenat)
        beforeOpenat(dirFd, name, flags);
    // RTLD_NEXT looks past this program to the next definition, that of the C library; an ordinary
    // lookup could find this function again and recurse. The static keeps the result after the
    // first call.
    static const auto next = reinterpret_cast<int (*)(int, const char*, int, ...)>(::dlsym(RTLD_NEXT, "openat"));
    return next(dirFd, name, flags, mode);
}

namespace {

struct SwapSide {
    const char* name;
    bool source;  // the dropped folder's subfolders, else the copy's
};
// gtest finds this overload by the argument's type and prints the name; without it the parameter
// would appear as raw bytes.
void PrintTo(const SwapSide& side, std::ostream* os) { *os << side.name; }

// FolderCopy is an ordinary fixture, so the parameter interface is added beside it and its folders
// and umask are used unchanged.
class FolderCopySwap : public FolderCopy, public ::testing::WithParamInterface<SwapSide> {};

// Every subfolder is swapped for a link to a folder outside in the instant before the copy
// opens it: after it was seen to be a folder (source) or was made (copy). Only an open that
// refuses to follow a link keeps the copy inside.
TEST_P(FolderCopySwap, EverySubfolderSwappedJustBeforeItsOpenLeadsNothingOutside)
{
    for (const char* sub : {"a", "b", "c"}) {
        fs::create_directories(Source() / sub / "deeper");
        WriteFileBytes(Source() / sub / "f", "dropped");
    }
    const fs::path outside = dir_.Path() / "outside";
    fs::create_directory(outside);
    // Only a source can leak bytes into the copy, so the secret is placed for that side. For the
    // other side the folder starts empty and must stay so.
    if (GetParam().source)
        WriteFileBytes(outside / "f", "secret");
    ASSERT_EQ(::chmod(outside.c_str(), 0700), 0);
    const std::set<std::string> outsideBefore = Tree(outside);

    const fs::path side = GetParam().source ? Source() : Target();
    // Remembers the paths already swapped, so each is swapped once, and shows afterwards that the
    // hook did something.
    std::set<fs::path> swapped;
    beforeOpenat = [&](int dirFd, const char* name, int flags) {
        const std::string entry = name;
        // Lets through whatever is not a folder opened by a single name. Folders already moved
        // aside are skipped too, or they would be swapped a second time.
        if ((flags & O_DIRECTORY) == 0 || entry.find('/') != std::string::npos || entry == "." || entry == ".." ||
            entry.ends_with(".moved"))
            return;
        std::error_code ec;
        // Turns the descriptor into the folder's path. For AT_FDCWD, which is negative, there is
        // no such entry, so ec is set and the call is passed over.
        const fs::path folder = fs::read_symlink("/proc/self/fd/" + std::to_string(dirFd), ec);
        // For the source, "." is the dropped folder, whose entries a, b and c are wanted. For the
        // copy, "." is the target folder, whose entry is the copy's hidden top folder, so that one
        // is left alone. A leading ".." means the folder lies outside this side.
        const fs::path relative = folder.lexically_relative(side);
        // The copy's own top folder, hidden in the target folder, is not one of the subfolders.
        if (ec || relative.empty() || *relative.begin() == ".." || (!GetParam().source && relative == "."))
            return;
        const fs::path path = folder / entry;
        // symlink_status does not follow links, so a link already in place is not taken for a
        // folder. The insert succeeds once per path.
        if (fs::is_directory(fs::symlink_status(path)) && swapped.insert(path).second)
            SwapForLink(path, outside);
    };
    const std::optional<std::string> copy = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);
    const int error = errno;
    // Cleared before any ASSERT can leave the test, since the hook refers to local variables that
    // end with it.
    beforeOpenat = nullptr;

    ASSERT_FALSE(swapped.empty()) << "the copy opened no subfolder by name";
    EXPECT_EQ(Tree(outside), outsideBefore);
    // Applying the subfolder's mode through the link would have changed this one.
    EXPECT_EQ(ModeOf(outside), 0700u);
    EXPECT_EQ(Contents(Target()).count("secret"), 0u);
    // The message is built only if the check fails, which is when copy holds a path to print.
    EXPECT_FALSE(copy.has_value()) << *copy;
    // Linux answers ELOOP to an open that refuses links, and ENOTDIR if the same open also demands
    // a folder.
    EXPECT_TRUE(error == ELOOP || error == ENOTDIR) << std::strerror(error);
    EXPECT_TRUE(fs::is_empty(Target()));
}

INSTANTIATE_TEST_SUITE_P(Sides, FolderCopySwap,
    ::testing::Values(SwapSide{"DroppedFolder", true}, SwapSide{"Copy", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderCopy, TargetSubfolderSwappedForALinkMidCopyLeadsNothingOutside)
{
    fs::create_directories(Source() / "sub");
    for (int i = 0; i < 8; ++i)
        WriteFileBytes(Source() / "sub" / ("f" + std::to_string(i)), "inside");
    const fs::path outside = dir_.Path() / "outside";
    fs::create_directory(outside);
    ASSERT_EQ(::chmod(outside.c_str(), 0700), 0);

    // Fires once the first report arrives, when sub already exists in the copy and is being
    // filled.
    MidCopy swap([&] { SwapForLink(FindFolder(Target(), "sub"), outside); });
    ScopedCopyControl watched(swap);
    // The result is left unchecked, as the test is about where the files went and not about
    // whether the copy calls itself done.
    CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_);

    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(ModeOf(outside), 0700u);
    // The count covers the whole target, so the files are found under the moved folder's new name.
    // All eight there means that writing went on in the folder first opened and not through its
    // old name.
    EXPECT_EQ(Contents(Target()).count("inside"), 8u);
}

TEST_F(FolderCopy, SourceSubfolderSwappedForALinkMidCopyCopiesNothingFromOutside)
{
    const fs::path elsewhere = dir_.Path() / "elsewhere";
    // Both trees have the same names and differ only in their bytes, so a lookup that strayed
    // through the link would succeed and could be told only by the content.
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
    // Six files in top and six in its sub, all from the folder as it was when the copy entered it.
    EXPECT_EQ(Contents(*copy).count("dropped"), 12u);
}

// The child process copies and is killed in the middle; answers its wait status.
int KilledMidCopy(const std::function<void()>& copy)
{
    // SIGKILL cannot be caught, so no destructor or cleanup runs in the child, as in a real crash.
    // Should the copy finish without ever calling the hook, the child exits with 0 and the
    // callers' check for a signal fails.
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

// The listing also holds the descriptor that reads the folder, which is closed by the time the set
// is returned.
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
        // The listing's own closed descriptor does no harm: fcntl answers -1 for it, which has the
        // FD_CLOEXEC bit set, so it is not counted as inheritable.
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
    // Hidden names are allowed, for they mark unfinished work; anything else would look like a
    // finished copy.
    for (const auto& entry : fs::directory_iterator(Target()))
        EXPECT_EQ(entry.path().filename().string().front(), '.') << entry.path();

    // Nobody holds the half-built folder any more: the next folder copy there removes it.
    ASSERT_TRUE(CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt_).has_value());
    // The tree must match exactly, so neither killed copy may have anything left in the target
    // once a later folder copy has run.
    EXPECT_EQ(Tree(Target()), (std::set<std::string>{"photos/", "photos/sub/", "photos/sub/big.bin"}));
}

TEST_F(FolderCopy, ACopyIntoItselfThroughABindMountIsRefused)
{
    fs::create_directories(Source() / "mounted");
    WriteFileBytes(Source() / "a.txt", "a");
    // The child reports through its exit status: 0 for a refusal with EINVAL, 1 if the copy was
    // made, 2 for another error and 77 if the mount was not possible.
    const pid_t child = ::fork();
    if (child == 0) {
        // A private mount namespace: the mount ends with the child.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(Target().c_str(), (Source() / "mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        // By now the target is also reachable as mounted inside the source, though its own path
        // does not lie there. Comparing the two paths as text would not notice it.
        std::string failedAt;
        const bool copied = CopyFolderToNew(Source().string(), (Target() / "photos").string(), failedAt).has_value();
        ::_exit(copied ? 1 : errno == EINVAL ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status to read, so this is settled first.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot bind-mount here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(Target()));
}

// vfat keeps no Unix modes and refuses to set them; a kernel without vfat is made to refuse the
// same way, in a child on tmpfs.
TEST_F(FolderCopy, CopiesWhereTheFileSystemRefusesModesAndTimes)
{
    // mkdtemp replaces the Xs in place, so the array holds the real path afterwards.
    char pattern[] = "/dev/shm/dropbasket-refusing-XXXXXX";
    if (!fs::is_directory("/dev/shm") || !::mkdtemp(pattern))
        GTEST_SKIP() << "no tmpfs at /dev/shm to copy onto";
    const fs::path target = pattern;
    fs::create_directories(Source() / "nested");
    WriteFileBytes(Source() / "a.txt", "a");
    WriteFileBytes(Source() / "nested" / "b.txt", "b");
    fs::create_symlink("a.txt", Source() / "link");
    ASSERT_EQ(::chmod((Source() / "nested").c_str(), 0750), 0);

    const std::string source = Source().string();
    const ChildOutcome outcome =
        RunRefusing({{SYS_fchmod, EPERM}, {SYS_fchmodat, EPERM}, {SYS_utimensat, EPERM}}, [&]() -> std::string {
            // Proves that the refusal is in force before anything is copied; otherwise the test
            // could pass on a system that simply accepts modes.
            if (::fchmod(0, 0600) == 0 || errno != EPERM)
                return "modes are not refused";
            std::string failedAt;
            const std::optional<std::string> copy = CopyFolderToNew(source, (target / "photos").string(), failedAt);
            if (!copy)
                return "the copy failed at " + failedAt + ": " + std::strerror(errno);
            // An empty answer means success; any other text becomes the failure shown by the
            // parent.
            return *copy == (target / "photos").string() ? "" : "copied to " + *copy;
        });
    // What the child made is read into variables first, so the folder on /dev/shm can be removed
    // before a check or a skip leaves the test.
    const std::set<std::string> tree = fs::exists(target / "photos") ? Tree(target / "photos") : std::set<std::string>{};
    const std::string nested = fs::exists(target / "photos" / "nested" / "b.txt") ? ReadFileBytes(target / "photos" / "nested" / "b.txt") : "";
    const std::set<std::string> top = Tree(target);
    fs::remove_all(target);
    if (!outcome.ran)
        GTEST_SKIP() << "no seccomp filter here: " << outcome.failure;
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(tree, (std::set<std::string>{"a.txt", "link@", "nested/", "nested/b.txt"}));
    EXPECT_EQ(nested, "b");
    // The whole target holds photos and its four entries, which makes five; a hidden leftover
    // would add to that.
    EXPECT_EQ(top.size(), tree.size() + 1) << "only the copy is left in the target folder";
}

TEST_F(FolderCopy, CopiesOntoVfatWhichRefusesModes)
{
    ScratchVfat fat(ScratchVfat::Driver::Kernel);
    if (!fat.Mounted())
        GTEST_SKIP() << "the kernel cannot mount a vfat image here (its refusal of modes is "
                        "CopiesWhereTheFileSystemRefusesModesAndTimes)";
    fs::create_directories(Source() / "nested");
    WriteFileBytes(Source() / "a.txt", "a");
    WriteFileBytes(Source() / "nested" / "b.txt", "b");
    ASSERT_EQ(::chmod((Source() / "nested").c_str(), 0750), 0);
    // FAT stores modification times in steps of two seconds, and this even number fits one
    // exactly.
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
    // Compared with what CopyFolderToNew reports through its last argument.
    bool inPlace;  // the copy must be built under its final name
};

class FolderCopyOntoStick : public ::testing::TestWithParam<StickCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.IsValid());
        fs::create_directories(Source() / "nested" / "deeper");
        WriteFileBytes(Source() / "a.txt", "a");
        // Large enough to break the 64 KiB limit of the failure test below, which the two files of
        // one byte do not.
        WriteFileBytes(Source() / "nested" / "b.txt", std::string(300000, 'b'));
        WriteFileBytes(Source() / "nested" / "deeper" / "c.txt", "c");
    }

    fs::path Source() const { return dir_.Path() / "photos"; }

    TempFolder dir_;
    std::string failedAt_;
};

// Only for failure messages, to show what was found on the stick.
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
    // The second round finds photos taken by the first and must answer photos(1).
    for (const char* expected : {"photos", "photos(1)"}) {
        // Starts as the opposite of what is expected, so the check below passes only if the copy
        // has set it.
        bool inPlace = !GetParam().inPlace;
        const std::optional<std::string> copy =
            CopyFolderToNew(Source().string(), (stick.Root() / "photos").string(), failedAt_, &inPlace);
        ASSERT_TRUE(copy.has_value()) << failedAt_ << ": " << std::strerror(errno);
        EXPECT_EQ(*copy, (stick.Root() / expected).string());
        EXPECT_EQ(Tree(*copy), kWhole);
        EXPECT_TRUE(ReadFileBytes(fs::path(*copy) / "nested" / "b.txt") == std::string(300000, 'b'));
        EXPECT_EQ(inPlace, GetParam().inPlace);
    }
    // Two copies of five entries plus their own folders make 12 in all; a temporary folder left
    // behind would raise the count.
    EXPECT_EQ(Tree(stick.Root()).size(), 2 * (kWhole.size() + 1)) << "something else was left on the stick: " << Listing(stick.Root());
}

TEST_P(FolderCopyOntoStick, WhileItIsFilledItsFinalNameIsFreeOrHeldLocked)
{
    ScratchImage stick(GetParam().kind);
    if (!stick.Mounted())
        GTEST_SKIP() << stick.WhyNot();
    const fs::path final = stick.Root() / "photos";
    bool looked = false;
    // An ASSERT in here leaves only the lambda, and the copy then carries on.
    MidCopy look([&] {
        looked = true;
        if (!GetParam().inPlace) {
            EXPECT_FALSE(fs::exists(final)) << "named before it was whole";
            return;
        }
        const int fd = ::open(final.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "not built under its final name";
        errno = 0;
        // A flock lock belongs to the open file description, so this second open conflicts with
        // the copy's lock even within one process. LOCK_NB makes it fail at once instead of
        // waiting forever.
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "not held locked while it is filled";
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::close(fd);
    });
    ScopedCopyControl watched(look);
    ASSERT_TRUE(CopyFolderToNew(Source().string(), final.string(), failedAt_).has_value()) << std::strerror(errno);
    // Shows that the hook ran, without which nothing above would have been checked.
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
    // b.txt with its 300000 bytes is the one file above the limit.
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
        // The block ends the first image's life before the second is made, which is what can free
        // its device number for reuse.
        ScratchImage ntfs(ScratchImage::Kind::NtfsFuse);
        if (!ntfs.Mounted())
            GTEST_SKIP() << ntfs.WhyNot();
        first = DeviceOf(ntfs.Root());
        // This copy makes the program learn how folder renames behave on that device; the rest of
        // the test depends on that answer being remembered.
        ASSERT_TRUE(CopyFolderToNew(source.string(), (ntfs.Root() / "photos").string(), failedAt).has_value());
    }
    ScratchImage fat(ScratchImage::Kind::FatFuse);
    if (!fat.Mounted())
        GTEST_SKIP() << fat.WhyNot();
    // Only with an equal number is the remembered answer applied to the FAT image.
    if (DeviceOf(fat.Root()) != first)
        GTEST_SKIP() << "the FAT image got another device number than the NTFS one, so there is no stale answer";

    // Begins as true because false is expected: under the old answer the folder is built elsewhere
    // and renamed, not filled in place.
    bool inPlace = true;
    errno = 0;
    EXPECT_FALSE(CopyFolderToNew(source.string(), (fat.Root() / "photos").string(), failedAt, &inPlace).has_value());
    // The rename itself succeeds but empties the folder, so the loss has to be noticed afterwards
    // and reported as an input/output error.
    EXPECT_EQ(errno, EIO);
    // Names the destination, unlike the earlier failures, because the fault lies with the stick
    // and not with a source file.
    EXPECT_EQ(failedAt, (fat.Root() / "photos").string());
    EXPECT_FALSE(inPlace);
    // The emptied folder has to go as well, or it would look like a saved copy.
    EXPECT_TRUE(fs::is_empty(fat.Root())) << Listing(fat.Root());
}

}  // namespace
