#include "platform/ExclusiveFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/Exception.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class ExclusiveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.IsValid()); }
    const fs::path& Root() const { return dir_.Path(); }
    TempFolder dir_;
};

TEST_F(ExclusiveFileTest, WritesExactBytesAndCloses)
{
    const std::string bytes("a\r\n\0b\xFF", 6);
    auto file = platform::ExclusiveFile::Create((Root() / "new.bin").string());
    ASSERT_TRUE(file.has_value());
    file->Write(bytes);
    file->Close();
    EXPECT_EQ(file->Descriptor(), -1);
    EXPECT_EQ(ReadFileBytes(Root() / "new.bin"), bytes);
}

TEST_F(ExclusiveFileTest, RemoveDeletesThePartialFile)
{
    auto file = platform::ExclusiveFile::Create((Root() / "part").string());
    ASSERT_TRUE(file.has_value());
    file->Write("half");
    file->Remove();
    EXPECT_FALSE(fs::exists(Root() / "part"));
}

struct TakenCase {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& root)> occupy;
};
void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

class ExclusiveFileTaken : public ExclusiveFileTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(ExclusiveFileTaken, RefusesAndLeavesEverythingAsItWas)
{
    const fs::path at = Root() / "x";
    std::ofstream(Root() / "target", std::ios::binary) << "target bytes";
    GetParam().occupy(at, Root());

    EXPECT_FALSE(platform::ExclusiveFile::Create(at.string()).has_value());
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

TEST_P(ExclusiveFileFailure, RaisesCannotCreateWithThePath)
{
    std::ofstream(Root() / "plain") << "x";
    const std::string path = GetParam().path(Root());
    try {
        platform::ExclusiveFile::Create(path);
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ExclusiveFileFailure,
    ::testing::Values(
        FailureCase{"MissingFolder", [](const fs::path& r) { return (r / "gone" / "a.txt").string(); }},
        FailureCase{"ParentIsAFile", [](const fs::path& r) { return (r / "plain" / "a.txt").string(); }},
        FailureCase{"NameTooLong", [](const fs::path& r) { return (r / std::string(300, 'n')).string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
