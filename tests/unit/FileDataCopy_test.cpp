/*
 * Runs platform::CopyFileData over dense, empty, sparse and kernel-generated files, then runs the
 * file and folder copies that are built above it. A source is mostly shaped by Make from a Layout
 * of written pieces and holes, copied, and compared with its copy by bytes, size, allocated blocks
 * or extents. The callback handed to the copy receives byte counts and answers whether to go on,
 * so tests can add up the progress or stop it. Tests that need a particular file system mount a
 * scratch image or use /dev/shm, and skip themselves where that is not available.
 */
#include "platform/posix/FileDataCopy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/saving/FolderCopy.h"
#include "app/saving/NewFiles.h"
#include "platform/posix/FileDescriptor.h"
#include "support/FileExtents.h"
#include "support/ScratchImage.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Serves both as the unit of the layouts and as the chunk size passed to the copy, so sizes such
// as 3 * kMiB + 17 end in a partial chunk.
constexpr off_t kMiB = off_t{1} << 20;

struct Piece {
    off_t at;
    std::string bytes;
};

// A file's shape: its size, and the pieces written into it; the rest is holes.
struct Layout {
    // Becomes the test's name suffix in the suite, so it must be unique there and made of
    // characters gtest accepts; layouts built inside a test leave it empty.
    const char* name;
    // Applied after the pieces are written. It may lie beyond the last piece, which makes a
    // trailing hole, but a smaller value would cut written bytes off.
    off_t size;
    std::vector<Piece> pieces;
};

// The ASSERT macros leave only this function, not the test that called it; the failure is still
// recorded against that test.
void Make(const fs::path& file, const Layout& layout)
{
    const platform::FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_GE(fd.get(), 0) << file;
    // Writing at an offset past the current end leaves the gap unwritten, which is how a hole
    // arises. HoleFirst writes 1 MiB at 5 MiB, so the first 5 MiB stay a hole.
    for (const Piece& piece : layout.pieces)
        ASSERT_EQ(::pwrite(fd.get(), piece.bytes.data(), piece.bytes.size(), piece.at), static_cast<ssize_t>(piece.bytes.size()));
    // Brings the file to its full size without writing. HoleLast has 1 MiB + 5 bytes written and
    // grows to 7 MiB here; OnlyAHole gets its whole 8 MiB from this call.
    ASSERT_EQ(::ftruncate(fd.get(), layout.size), 0);
}

// Measures the space a file really takes, as opposed to its length. The struct starts zeroed, so a
// failed stat gives 0.
std::uint64_t Allocated(const fs::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    // st_blocks counts units of 512 bytes on Linux, whatever block size the file system uses.
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// A function-local static is built on first use, so the list is ready when the suite is
// instantiated during static initialization, with no dependence on the order of globals.
const std::vector<Layout>& Layouts()
{
    static const std::vector<Layout> layouts{
        {"Empty", 0, {}},
        {"Dense", 3 * kMiB + 17, {{0, std::string(3 * kMiB + 17, 'd')}}},
        {"OnlyAHole", 8 * kMiB, {}},
        {"HoleFirst", 6 * kMiB, {{5 * kMiB, std::string(kMiB, 'e')}}},
        {"HolesBetween", 9 * kMiB, {{0, std::string(64 << 10, 'a')}, {4 * kMiB, std::string(kMiB, 'b')}, {9 * kMiB - 4096, std::string(4096, 'c')}}},
        {"HoleLast", 7 * kMiB, {{0, std::string(kMiB + 5, 's')}}},
    };
    return layouts;
}

class FileDataCopy : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.IsValid()); }

    // Copies from into a new file to, telling what copied heard; false with errno as it failed.
    bool Copy(const fs::path& from, const fs::path& to, std::uint64_t chunk, const platform::DataCopied& copied)
    {
        const platform::FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        // O_EXCL makes the open fail with EEXIST if the destination is already there, so a
        // leftover from another run cannot pass for a fresh copy.
        const platform::FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (in.get() < 0 || out.get() < 0)
            return false;
        return platform::CopyFileData(in.get(), out.get(), chunk, copied);
    }

    // Length and bytes cannot reveal a filled hole, since a hole reads as zeros, so the allocated
    // space is compared too. For HoleFirst the source takes about 1 MiB of its 6 MiB; a copy with
    // the hole written out would take about 6 MiB, far beyond the 64 KiB allowance.
    void ExpectSameBytesAndHoles(const fs::path& source, const fs::path& copy)
    {
        EXPECT_EQ(fs::file_size(copy), fs::file_size(source));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of file content.
        EXPECT_TRUE(ReadFileBytes(copy) == ReadFileBytes(source)) << "the bytes differ";
        // As cp's copy: the source's holes are holes, give or take a block's rounding.
        EXPECT_LE(Allocated(copy), Allocated(source) + (64 << 10)) << "holes were filled in";
    }

    TempFolder dir_;
};

TEST_P(FileDataCopy, CopiesTheBytesAndKeepsTheHolesAndReportsEveryByteInChunks)
{
    const fs::path source = dir_.Path() / "source";
    Make(source, GetParam());
    // Keeps the reports apart rather than adding them up at once, so that each can be held against
    // the chunk size below.
    std::vector<std::uint64_t> told;
    ASSERT_TRUE(Copy(source, dir_.Path() / "copy", kMiB, [&](std::uint64_t bytes) {
        told.push_back(bytes);
        return true;
    })) << std::strerror(errno);
    ExpectSameBytesAndHoles(source, dir_.Path() / "copy");
    std::uint64_t sum = 0;
    for (const std::uint64_t bytes : told) {
        EXPECT_LE(bytes, static_cast<std::uint64_t>(kMiB));
        sum += bytes;
    }
    // The sum must reach the logical size, not the allocated one: OnlyAHole has to report 8 MiB
    // though it holds no data. For Empty the sum is 0, whether nothing or only zeros were
    // reported.
    EXPECT_EQ(sum, static_cast<std::uint64_t>(GetParam().size)) << "holes count as done";
}

// Another file system than the source's: the kernel will not copy in place there, so the
// bytes are read and written, and holes must still be kept.
TEST_P(FileDataCopy, KeepsTheHolesWhenCopyingOntoAnotherFileSystem)
{
    struct statfs shm {};
    // The type is checked as well as the path, because an ordinary folder at /dev/shm could be on
    // the source's own file system and the test would then miss the case it is for.
    if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable tmpfs at /dev/shm to copy onto";
    struct statfs here {};
    ASSERT_EQ(::statfs(dir_.Path().c_str(), &here), 0);
    // With both ends on tmpfs the copy would not have to cross between kinds of file system, so a
    // pass would show nothing.
    if (here.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << "the temporary folder is itself on tmpfs";
    const fs::path source = dir_.Path() / "source";
    Make(source, GetParam());
    // This path lies outside the temporary folder and has to be removed by hand. The process id
    // keeps test processes running side by side from meeting at the same name, which O_EXCL in
    // Copy would turn into a failure.
    const fs::path copy = "/dev/shm/dropbasket-data-copy-" + std::to_string(::getpid());
    // The empty function stands for no listener: the copy must run to its end without anyone to
    // report to.
    const bool copied = Copy(source, copy, kMiB, {});
    // Taken at once, because the comparison and the removal below may overwrite errno before it is
    // printed.
    const int error = errno;
    if (copied)
        ExpectSameBytesAndHoles(source, copy);
    // Comes before the final check and is reached even after a mismatch, since the comparison uses
    // EXPECT macros, which do not return.
    fs::remove(copy);
    EXPECT_TRUE(copied) << std::strerror(error);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FileDataCopy, ::testing::ValuesIn(Layouts()),
                         [](const auto& info) { return std::string(info.param.name); });

// One point at which the listener refuses to go on, with the most the unfinished copy may then
// hold.
struct StopCase {
    const char* name;
    int answersBeforeStop;  // reports answered "go on" before the one that says stop
    off_t leftAtMost;       // what the copy may hold when it stops
};

class FileDataCopyStop : public ::testing::TestWithParam<StopCase> {};

// The lambda counts its calls while it answers. With answersBeforeStop 1 the first call compares 0
// < 1 and goes on, the second compares 1 < 1 and stops, leaving answers at 2. With 0 the first
// call already stops and the copy must still be empty, so the listener has to be asked before any
// data is written.
TEST_P(FileDataCopyStop, StopsWhenToldAndSaysSo)
{
    TempFolder dir;
    const fs::path source = dir.Path() / "source";
    Make(source, {"", 8 * kMiB, {{0, std::string(8 * kMiB, 'x')}}});
    const platform::FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    const platform::FileDescriptor out(::open((dir.Path() / "copy").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    int answers = 0;
    // Cleared first, so that ECANCELED below can only come from this call and not from an earlier
    // one.
    errno = 0;
    EXPECT_FALSE(platform::CopyFileData(in.get(), out.get(), kMiB, [&](std::uint64_t) { return answers++ < GetParam().answersBeforeStop; }));
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(answers, GetParam().answersBeforeStop + 1) << "asked again after being told to stop";
    EXPECT_LE(static_cast<off_t>(fs::file_size(dir.Path() / "copy")), GetParam().leftAtMost);
}

INSTANTIATE_TEST_SUITE_P(Stops, FileDataCopyStop,
                         ::testing::Values(StopCase{"BeforeTheFirstByte", 0, 0}, StopCase{"AfterTheFirstChunk", 1, kMiB}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reflink shares the source's blocks and moves no data, yet progress must still arrive in
// chunk-sized steps that add up to the file's size.
TEST(FileDataCopyReflink, IsReportedInChunksToTheWhole)
{
    ScratchImage btrfs(ScratchImage::Kind::Btrfs);
    if (!btrfs.Mounted())
        GTEST_SKIP() << btrfs.WhyNot();
    const fs::path source = btrfs.Root() / "source";
    WriteFileBytes(source, std::string(3 * kMiB + 17, 'r'));
    std::vector<std::uint64_t> told;
    {
        // The inner block ends the life of both descriptors before the copy's extents are looked
        // up by path.
        const platform::FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        const platform::FileDescriptor out(::open((btrfs.Root() / "copy").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        ASSERT_TRUE(platform::CopyFileData(in.get(), out.get(), kMiB, [&](std::uint64_t bytes) {
            told.push_back(bytes);
            return true;
        })) << std::strerror(errno);
    }
    // The leading 0 is a report made with nothing done yet, which gives the listener its chance to
    // refuse. The file's 3 MiB + 17 bytes then come as three whole chunks and a rest of 17.
    EXPECT_EQ(told, (std::vector<std::uint64_t>{0, kMiB, kMiB, kMiB, 17}));
    const std::vector<FileExtent> extents = FileExtents(btrfs.Root() / "copy");
    // Has to end the test on an empty list, as front() on an empty vector is undefined.
    ASSERT_FALSE(extents.empty());
    EXPECT_TRUE(extents.front().shared) << "not a reflink";
}

// Files of the kernel's that report no size, or a page's size whatever they hold, and have no
// blocks: only reading shows what they hold, and they hold no holes.
class FileDataCopyPseudo : public ::testing::TestWithParam<const char*> {};

// The expected bytes come from reading the same file as a stream. A copy that took the reported
// size as the amount to read would come out empty or of the wrong length.
TEST_P(FileDataCopyPseudo, CopiesWhatReadingShows)
{
    std::string shown;
    {
        std::ifstream file(GetParam(), std::ios::binary);
        if (!file)
            GTEST_SKIP() << GetParam() << " cannot be read here";
        // The iterator pair reads until end of file and takes no notice of the reported size.
        shown.assign(std::istreambuf_iterator<char>(file), {});
    }
    TempFolder dir;
    const platform::FileDescriptor in(::open(GetParam(), O_RDONLY | O_CLOEXEC));
    const platform::FileDescriptor out(::open((dir.Path() / "copy").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    ASSERT_TRUE(platform::CopyFileData(in.get(), out.get(), kMiB, {})) << std::strerror(errno);
    // Without this, an empty read and an empty copy would agree and the test would pass for
    // nothing.
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(ReadFileBytes(dir.Path() / "copy"), shown);
}

// The parameters are paths with slashes, which gtest does not allow in test names, so the index
// names the case.
INSTANTIATE_TEST_SUITE_P(Files, FileDataCopyPseudo, ::testing::Values("/proc/version", "/sys/devices/system/cpu/online"),
                         [](const auto& info) { return std::to_string(info.index); });

// Every copy the program makes, by the file and inside a folder, goes through the same data copy.
struct CopyWay {
    const char* name;
    // Copies folder/name into target; answers the copy's path.
    std::function<std::optional<fs::path>(const fs::path& folder, const fs::path& target)> copy;
};

// Gives both entry points one signature, so the suites below run the same checks on each. The
// answered path is that of data.bin itself, also where a whole folder was copied.
const std::vector<CopyWay>& CopyWays()
{
    static const std::vector<CopyWay> ways{
        {"File",
         [](const fs::path& folder, const fs::path& target) -> std::optional<fs::path> {
             // The path that CopyToNewFile answers is used rather than the one asked for, so the
             // checks look at the file it really made.
             if (auto copy = CopyToNewFile((folder / "data.bin").string(), (target / "data.bin").string()))
                 return fs::path(*copy);
             return std::nullopt;
         }},
        {"InAFolder",
         [](const fs::path& folder, const fs::path& target) -> std::optional<fs::path> {
             std::string failedAt;
             // For a folder named photos this asks for target/photos and answers data.bin inside
             // the folder that was made. What failedAt receives is dropped; the tests print errno
             // instead.
             if (auto copy = CopyFolderToNew(folder.string(), (target / folder.filename()).string(), failedAt))
                 return fs::path(*copy) / "data.bin";
             return std::nullopt;
         }},
    };
    return ways;
}

class EveryCopy : public ::testing::TestWithParam<CopyWay> {};

TEST_P(EveryCopy, KeepsHoles)
{
    TempFolder dir;
    const fs::path folder = dir.Path() / "photos";
    fs::create_directories(folder);
    fs::create_directories(dir.Path() / "target");
    // 1 MiB of data in the middle of 64 MiB, with holes of 32 and 31 MiB around it, so filling
    // either one goes far past the 64 KiB allowance below.
    Make(folder / "data.bin", {"", 64 * kMiB, {{32 * kMiB, std::string(kMiB, 'm')}}});
    const std::optional<fs::path> copy = GetParam().copy(folder, dir.Path() / "target");
    ASSERT_TRUE(copy.has_value()) << std::strerror(errno);
    EXPECT_TRUE(ReadFileBytes(*copy) == ReadFileBytes(folder / "data.bin"));
    EXPECT_LE(Allocated(*copy), Allocated(folder / "data.bin") + (64 << 10)) << "holes were filled in";
}

// File systems that share extents between files.
class EveryCopyOnReflinks : public ::testing::TestWithParam<std::tuple<CopyWay, ScratchImage::Kind>> {};

TEST_P(EveryCopyOnReflinks, IsAReflink)
{
    const auto& [way, kind] = GetParam();
    ScratchImage image(kind);
    if (!image.Mounted())
        GTEST_SKIP() << image.WhyNot();
    const fs::path folder = image.Root() / "photos";
    fs::create_directories(folder);
    fs::create_directories(image.Root() / "target");
    // Filled so that neighbouring bytes differ: index 0 gives 0 and index 1 gives 7919 >> 5 = 247.
    // The multiplication binds tighter than the shift, and the cast keeps the low byte.
    std::string bytes(3 * kMiB, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7919 >> 5);
    WriteFileBytes(folder / "data.bin", bytes);
    const std::optional<fs::path> copy = way.copy(folder, image.Root() / "target");
    ASSERT_TRUE(copy.has_value()) << std::strerror(errno);
    EXPECT_TRUE(ReadFileBytes(*copy) == bytes);

    // Equal bytes would also come from a plain copy, so the extents of both files are compared,
    // and then each extent's shared mark.
    const std::vector<FileExtent> source = FileExtents(folder / "data.bin");
    const std::vector<FileExtent> copied = FileExtents(*copy);
    // Two empty lists would be equal and the loop below would check nothing, so an empty listing
    // ends the test here.
    ASSERT_FALSE(source.empty()) << "filefrag listed no extents";
    EXPECT_EQ(copied, source) << "the copy has blocks of its own";
    for (const FileExtent& extent : copied)
        EXPECT_TRUE(extent.shared) << "extent at block " << extent.logical << " is not shared";
}

// USB sticks' file systems through FUSE: no in-place copy from here, and some keep no holes.
class EveryCopyOntoStick : public ::testing::TestWithParam<std::tuple<CopyWay, ScratchImage::Kind>> {};

TEST_P(EveryCopyOntoStick, CopiesAFileWithHolesByteForByte)
{
    const auto& [way, kind] = GetParam();
    ScratchImage stick(kind);
    if (!stick.Mounted())
        GTEST_SKIP() << stick.WhyNot();
    TempFolder dir;
    const fs::path folder = dir.Path() / "photos";
    fs::create_directories(folder);
    // The shape has a hole before, between and after its two pieces. Only size and bytes are
    // checked afterwards, not allocation, because a file system that keeps no holes may fill them.
    Make(folder / "data.bin", {"", 5 * kMiB, {{kMiB, std::string(kMiB, 'm')}, {4 * kMiB, std::string(4096, 'e')}}});
    // The stick's root is the target itself, so one way makes data.bin there and the other makes
    // photos with data.bin inside.
    const std::optional<fs::path> copy = way.copy(folder, stick.Root());
    ASSERT_TRUE(copy.has_value()) << std::strerror(errno);
    EXPECT_EQ(fs::file_size(*copy), static_cast<std::uintmax_t>(5 * kMiB));
    EXPECT_TRUE(ReadFileBytes(*copy) == ReadFileBytes(folder / "data.bin")) << "the bytes differ";
}

std::string WayAndFileSystemName(const ::testing::TestParamInfo<std::tuple<CopyWay, ScratchImage::Kind>>& info)
{
    // Indexed by the numeric value of ScratchImage::Kind, so the order must follow that
    // enumeration. A kind added there needs its name here, or the index reads past the array.
    static const char* const kinds[] = {"Btrfs", "Xfs", "ExfatFuse", "NtfsFuse", "FatFuse"};
    return std::string(std::get<0>(info.param).name) + kinds[static_cast<int>(std::get<1>(info.param))];
}

// Combine pairs both ways with the three kinds, giving six tests with names such as FileExfatFuse.
INSTANTIATE_TEST_SUITE_P(WaysAndSticks, EveryCopyOntoStick,
                         ::testing::Combine(::testing::ValuesIn(CopyWays()),
                                            ::testing::Values(ScratchImage::Kind::ExfatFuse, ScratchImage::Kind::NtfsFuse,
                                                              ScratchImage::Kind::FatFuse)),
                         WayAndFileSystemName);

INSTANTIATE_TEST_SUITE_P(WaysAndFileSystems, EveryCopyOnReflinks,
                         ::testing::Combine(::testing::ValuesIn(CopyWays()),
                                            ::testing::Values(ScratchImage::Kind::Btrfs, ScratchImage::Kind::Xfs)),
                         WayAndFileSystemName);

INSTANTIATE_TEST_SUITE_P(Ways, EveryCopy, ::testing::ValuesIn(CopyWays()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
