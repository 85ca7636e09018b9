/*
 * Checks that a new file shows up in its folder only when it is whole, and never in place of
 * something already there. Each test creates a file from a function that yields candidate names,
 * writes to it, and then closes or removes it, counting folder entries along the way. Close is the
 * step that settles the name, so the tests occupy names or look for leftovers before and after it.
 * The last test repeats this on a mounted vfat image, where a hidden name stands in for having
 * none.
 */
#include "platform/posix/ExclusiveFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/posix/Exception.h"
#include "support/InheritedDescriptors.h"
#include "support/ScratchVfat.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// x, then x2, x3, ...
platform::ExclusiveFile::Names Numbered(const fs::path& first)
{
    // The count starts at 0, which gives the bare name; 1 gives x2 and 2 gives x3. The number
    // follows the extension, as in a.txt2. The path is captured by value because callers pass
    // temporaries.
    return [first](unsigned long long n) { return first.string() + (n ? std::to_string(n + 1) : ""); };
}

std::size_t EntriesIn(const fs::path& folder)
{
    // Hidden names are counted too, so a leftover partial file can't go unnoticed; only the . and
    // .. entries are skipped.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class ExclusiveFileTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir_.IsValid()); }
    const fs::path& Root() const { return dir_.Path(); }
    TempFolder dir_;
};

TEST_F(ExclusiveFileTest, HasNoNameUntilClosedThenHoldsTheExactBytes)
{
    // A line ending, a zero and a byte above 127 would show any text conversion or a stop at the
    // zero. The length of 6 keeps what follows the zero.
    const std::string bytes("a\r\n\0b\xFF", 6);
    auto file = platform::ExclusiveFile::Create(Numbered(Root() / "new.bin"));
    file.Write(bytes);
    EXPECT_EQ(EntriesIn(Root()), 0u);
    EXPECT_TRUE(file.Path().empty());
    file.Close();
    EXPECT_EQ(file.Descriptor(), -1);
    EXPECT_EQ(file.Path(), (Root() / "new.bin").string());
    EXPECT_EQ(ReadFileBytes(Root() / "new.bin"), bytes);
}

TEST_F(ExclusiveFileTest, AProgramStartedWhileItIsWrittenGetsNoneOfItsDescriptors)
{
    // The test runner may itself hold descriptors that a child inherits, so the check compares
    // against this set and doesn't expect an empty one.
    const std::set<std::string> before = DescriptorsAStartedProgramGets();
    auto file = platform::ExclusiveFile::Create(Numbered(Root() / "new.bin"));
    file.Write("part of it");
    EXPECT_EQ(DescriptorsAStartedProgramGets(), before);
    file.Close();
}

TEST_F(ExclusiveFileTest, RemovedOrAbandonedFilesLeaveNothing)
{
    {
        // Three ways to give a file up: Remove before Close, destruction without Close at the end
        // of this block, and, further down, Remove after Close, which has to delete the named
        // file.
        auto removed = platform::ExclusiveFile::Create(Numbered(Root() / "part"));
        removed.Write("half");
        removed.Remove();
        auto abandoned = platform::ExclusiveFile::Create(Numbered(Root() / "other"));
        abandoned.Write("half");
    }
    auto named = platform::ExclusiveFile::Create(Numbered(Root() / "whole"));
    named.Close();
    named.Remove();
    EXPECT_EQ(EntriesIn(Root()), 0u);
}

// One kind of thing that can sit at the wanted name; occupy puts it there, with root at hand for
// link targets.
struct TakenCase {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& root)> occupy;
};
void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

class ExclusiveFileTaken : public ExclusiveFileTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(ExclusiveFileTaken, TakesTheNextNameAndLeavesEverythingAsItWas)
{
    const fs::path at = Root() / "x";
    std::ofstream(Root() / "target", std::ios::binary) << "target bytes";
    auto file = platform::ExclusiveFile::Create(Numbered(at));
    file.Write("new");
    // Taken after the file was made: the name is tried only when the file is whole.
    GetParam().occupy(at, Root());
    file.Close();

    EXPECT_EQ(file.Path(), (Root() / "x2").string());
    // Had Close followed the link at x, the new bytes would have landed in target, or the dangling
    // link would have brought missing into being. Both are checked below.
    EXPECT_EQ(ReadFileBytes(Root() / "x2"), "new");
    EXPECT_EQ(ReadFileBytes(Root() / "target"), "target bytes");
    EXPECT_FALSE(fs::exists(Root() / "missing"));
}

INSTANTIATE_TEST_SUITE_P(Occupants, ExclusiveFileTaken,
    ::testing::Values(
        TakenCase{"File", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "x"; }},
        TakenCase{"Folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
        TakenCase{"LinkToFile", [](const fs::path& at, const fs::path& r) { fs::create_symlink(r / "target", at); }},
        TakenCase{"DanglingLink", [](const fs::path& at, const fs::path& r) { fs::create_symlink(r / "missing", at); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    std::function<std::string(const fs::path& root)> path;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ExclusiveFileFailure : public ExclusiveFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExclusiveFileFailure, RaisesCannotCreateWithThePathAndLeavesNothing)
{
    std::ofstream(Root() / "plain") << "x";
    const std::string path = GetParam().path(Root());
    try {
        // Gives the same path for every number, so trying further names can't help and the error
        // has to come out. Create and Close share the try block, so either may be the one that
        // raises it.
        auto file = platform::ExclusiveFile::Create([path](unsigned long long) { return path; });
        file.Close();
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
    // The one entry is plain, made above.
    EXPECT_EQ(EntriesIn(Root()), 1u);
}

// The three paths fail for different reasons; the 300 characters of the last exceed the 255 bytes
// that common Linux file systems allow for a name.
INSTANTIATE_TEST_SUITE_P(Paths, ExclusiveFileFailure,
    ::testing::Values(
        FailureCase{"MissingFolder", [](const fs::path& r) { return (r / "gone" / "a.txt").string(); }},
        FailureCase{"ParentIsAFile", [](const fs::path& r) { return (r / "plain" / "a.txt").string(); }},
        FailureCase{"NameTooLong", [](const fs::path& r) { return (r / std::string(300, 'n')).string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// vfat makes no unnamed files: the file is written under a hidden name and renamed when whole.
TEST(ExclusiveFileWithoutUnnamedFiles, HiddenWhileWrittenNamedWhenWholeAndLeftoversSwept)
{
    ScratchVfat fat(ScratchVfat::Driver::KernelOrFuse);
    if (!fat.Mounted())
        GTEST_SKIP() << "cannot mount a vfat image here";
    // One left by a process that died is nobody's: the next file made there removes it.
    WriteFileBytes(fat.Root() / ".dropbasket-partial-0123456789abcdef", "half");
    // Occupies the first name, so the new file has to end up as a.txt2.
    WriteFileBytes(fat.Root() / "a.txt", "old");
    auto file = platform::ExclusiveFile::Create(Numbered(fat.Root() / "a.txt"));
    file.Write("new");
    // Checked before Close, which shows that the leftover went when the new file was made.
    EXPECT_FALSE(fs::exists(fat.Root() / ".dropbasket-partial-0123456789abcdef"));
    EXPECT_FALSE(fs::exists(fat.Root() / "a.txt2"));
    EXPECT_EQ(EntriesIn(fat.Root()), 2u);  // a.txt and the one being written
    file.Close();
    EXPECT_EQ(ReadFileBytes(fat.Root() / "a.txt"), "old");
    EXPECT_EQ(ReadFileBytes(fat.Root() / "a.txt2"), "new");
    // Still two: the hidden file became a.txt2 and left no second entry behind.
    EXPECT_EQ(EntriesIn(fat.Root()), 2u);

    auto abandoned = platform::ExclusiveFile::Create(Numbered(fat.Root() / "b.txt"));
    abandoned.Write("half");
    // Here the unfinished file has a real entry in the folder, so Remove must delete it for the
    // count to stay at two.
    abandoned.Remove();
    EXPECT_EQ(EntriesIn(fat.Root()), 2u);
}

}  // namespace
