// What a saved drop left in its target's folder: its top-level entries, and its record.
#include "app/saving/SavedPaths.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// One drop for the table below: the target's folder, the paths written for it, and the entries
// expected back in that order.
struct TopLevelCase {
    const char* name;
    std::string folder;
    std::vector<std::string> written;
    std::vector<std::string> expected;
};

class SavedTopLevelTable : public ::testing::TestWithParam<TopLevelCase> {};

TEST_P(SavedTopLevelTable, NamesEachEntryOfTheFolderOnce)
{
    EXPECT_EQ(SavedTopLevel(GetParam().folder, GetParam().written), GetParam().expected);
}

// With folder /t, both /t/dir/a and /t/dir/sub/b shorten to /t/dir, which is listed once, at the
// place of its first file. /t//x/../a.htm normalises to /t/a.htm and so merges with the second
// path. /tt/f starts with the same letters as /t but is not inside it, so the comparison has to
// respect whole path components.
INSTANTIATE_TEST_SUITE_P(
    Drops, SavedTopLevelTable,
    ::testing::Values(
        TopLevelCase{"OneFile", "/t", {"/t/a.txt"}, {"/t/a.txt"}},
        TopLevelCase{"AFolderIsOneEntry", "/t", {"/t/dir/a", "/t/dir/sub/b", "/t/c.url"}, {"/t/dir", "/t/c.url"}},
        TopLevelCase{"TrailingSeparatorAndDots", "/t/./", {"/t//x/../a.htm", "/t/a.htm"}, {"/t/a.htm"}},
        TopLevelCase{"OutsideTheFolderStaysWhole", "/t", {"/elsewhere/f"}, {"/elsewhere/f"}},
        TopLevelCase{"ASiblingWithTheSamePrefix", "/t", {"/tt/f"}, {"/tt/f"}},
        TopLevelCase{"NothingWritten", "/t", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedTopLevel, ARelativeFolderIsTakenFromTheWorkingFolder)
{
    // The expected path is built from the process's current folder, so the test holds wherever it
    // is run from.
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(SavedTopLevel(".", {"./sub/a.txt"}), std::vector<std::string>{(cwd + "/sub").toStdString()});
}

// The record names what the summary names: a folder's files are not recorded one by one.
TEST(RecordOfSaved, RecordsTheTopLevelEntriesOfTheNormalisedFolder)
{
    TempFolder temp;
    fs::create_directories(temp.Path() / "t" / "dir");
    std::ofstream(temp.Path() / "t" / "dir" / "a") << "aa";
    std::ofstream(temp.Path() / "t" / "dir" / "b") << "bbb";
    std::ofstream(temp.Path() / "t" / "c.txt") << "c";
    const std::string t = (temp.Path() / "t").string();
    // The folder is given as t + "/./" so that the check of record.folder below shows the
    // normalising.
    const DropRecord record =
        RecordOfSaved(TargetItem{"Notes", t + "/./", 0, ""}, {t + "/dir/a", t + "/dir/b", t + "/c.txt"}, "https://o/", "gedit");
    EXPECT_EQ(record.target, "Notes");
    EXPECT_EQ(record.folder, t);
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(record.paths.size(), 2u);
    EXPECT_EQ(record.paths[0].path, t + "/dir");
    // 2 bytes in a and 3 in b make 5.
    EXPECT_EQ(record.paths[0].size, 5) << "a folder is fingerprinted by what it holds";
    EXPECT_EQ(record.paths[1].path, t + "/c.txt");
    EXPECT_EQ(record.origin, "https://o/");
    EXPECT_EQ(record.source, "gedit");
}

}  // namespace
