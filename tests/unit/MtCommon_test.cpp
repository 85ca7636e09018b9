/*
 * Checks the work area left beside a taskbar and the version numbers that TMFileVersion parses,
 * prints, compares and reads from files. Most checks run from tables: each table row becomes one
 * test, named after the row's label. Version builds a TMFileVersion from four plain numbers and
 * Str turns one back into unpadded text, so the parsing and file tests don't depend on GetVerStr
 * for their expected results. The tests share no state, so their order doesn't matter.
 */
#include "Common/MtCommon.h"
#include "Common/window/VisibleRect.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/VersionBlockFile.h"

namespace {

struct WorkAreaCase {
    const char* where;
    // nullopt stands for a screen without a taskbar.
    std::optional<TRect> taskbar;
    TRect expected;
};

class VisibleRect : public ::testing::TestWithParam<WorkAreaCase> {};

TEST_P(VisibleRect, LeavesTheTaskbarOut)
{
    const WorkAreaCase& c = GetParam();
    EXPECT_EQ(VisibleRectFor(c.taskbar, 1024, 768), c.expected) << c.where;
}

// The work area keeps the taskbar's own outer edges, not the screen's. For the bottom bar {-2,
// 738, 1026, 770} it ends at the bar's top, 738, and runs from -2 to 1026 instead of 0 to 1024. A
// bar that covers the whole screen or more leaves no side free, and the full screen is the answer.
INSTANTIATE_TEST_SUITE_P(OnA1024x768Screen, VisibleRect,
    ::testing::Values(
        WorkAreaCase{"bottom", TRect{-2, 738, 1026, 770}, TRect{-2, 0, 1026, 738}},
        WorkAreaCase{"right", TRect{964, -2, 1026, 770}, TRect{0, -2, 964, 770}},
        WorkAreaCase{"left", TRect{-2, -2, 60, 770}, TRect{60, -2, 1024, 770}},
        WorkAreaCase{"top", TRect{-2, -2, 1026, 28}, TRect{-2, 28, 1026, 768}},
        WorkAreaCase{"whole screen", TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 768}},
        WorkAreaCase{"larger than the screen", TRect{-5, -5, 1030, 780}, TRect{0, 0, 1024, 768}},
        WorkAreaCase{"none", std::nullopt, TRect{0, 0, 1024, 768}}),
    [](const auto& info) {
        // Test names may not hold blanks, so "whole screen" becomes "wholescreen".
        std::string name = info.param.where;
        std::erase(name, ' ');
        return name;
    });

// The table rows run under OnA1024x768Screen/VisibleRect, so this plain test can use the same
// suite name without a clash.
TEST(VisibleRect, PrimaryScreenWithoutPanelIsTheWholeScreen)
{
    // Left and top start away from 0, so the zeros expected below must come from the call.
    TRect r{1, 2, 3, 4};
    GetVisibleRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_GT(r.right, 0);
    EXPECT_GT(r.bottom, 0);
}

struct Parts {
    std::int32_t major, minor, release, build;
};

TMFileVersion Version(Parts p)
{
    TMFileVersion v;
    v.Major = p.major;
    v.Minor = p.minor;
    v.Release = p.release;
    v.Build = p.build;
    return v;
}

// Prints the parts without padding: 1,0,4,1208 here is 1,00,4,1208 in GetVerStr.
std::string Str(const TMFileVersion& v)
{
    return std::to_string(v.Major) + "," + std::to_string(v.Minor) + "," + std::to_string(v.Release) + "," +
           std::to_string(v.Build);
}

struct ParseCase {
    const char* name;
    // A std::string and not a char pointer, because one case carries a NUL in the middle of its
    // text.
    std::string text;
    const char* parts;
};

class SetVerStr : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SetVerStr, ParsesCommaTextItems)
{
    TMFileVersion v = Version({9, 9, 9, 9});  // nothing of an earlier value survives
    v.SetVerStr(GetParam().text);
    EXPECT_EQ(Str(v), GetParam().parts) << GetParam().text;
}

// Items are read from the left, and the first one that is no number ends the parse with the
// remaining parts at 0: "1,a,3,4" gives 1,0,0,0. Blanks and control characters separate items as
// commas do. In the quoted case the second item is 2 followed by a quote mark, so only the 1
// counts. Decimals must fit 32 signed bits, while eight hex digits wrap, so $FFFFFFFF is -1.
INSTANTIATE_TEST_SUITE_P(Texts, SetVerStr,
    ::testing::Values(
        ParseCase{"Commas", "1,0,4,1208", "1,0,4,1208"},
        ParseCase{"BlanksAfterCommas", "1, 0, 4, 1208", "1,0,4,1208"},
        ParseCase{"BlanksOnly", "1 0 4 1208", "1,0,4,1208"},
        ParseCase{"ControlsAndLeadingBlanks", "\t 1,\r\n2\t3", "1,2,3,0"},
        ParseCase{"PrintedForm", "1,00,4,1208", "1,0,4,1208"},
        ParseCase{"TwoItems", "1,2", "1,2,0,0"},
        ParseCase{"OneItem", "3", "3,0,0,0"},
        ParseCase{"Empty", "", "0,0,0,0"},
        ParseCase{"Dots", "1.0.4.1208", "0,0,0,0"},
        ParseCase{"LetterStopsTheParse", "1,a,3,4", "1,0,0,0"},
        ParseCase{"EmptyItemStopsTheParse", "1,,3,4", "1,0,0,0"},
        ParseCase{"TrailingComma", "1,2,", "1,2,0,0"},
        ParseCase{"FifthItemIgnored", "1,2,3,4,5", "1,2,3,4"},
        ParseCase{"MarkupBehindLastItem", "1,00,4,1300<br>", "1,0,4,0"},
        ParseCase{"Quoted", "\"1\",\"2\"\"\",3", "1,0,0,0"},
        ParseCase{"Signs", "-1,+2,-2147483648,2147483647", "-1,2,-2147483648,2147483647"},
        ParseCase{"DecimalOutOfRange", "1,2147483648", "1,0,0,0"},
        ParseCase{"LoneSign", "1,-", "1,0,0,0"},
        ParseCase{"Hexadecimal", "$FF,x1f,0x10,08", "255,31,16,8"},
        ParseCase{"HexadecimalWraps", "$FFFFFFFF", "-1,0,0,0"},
        ParseCase{"HexadecimalTooLong", "$123456789", "0,0,0,0"},
        ParseCase{"HexadecimalWithSign", "-$1", "0,0,0,0"},
        ParseCase{"BarePrefix", "0x", "0,0,0,0"},
        ParseCase{"EndsAtNul", std::string("1,2\0,3", 6), "1,2,0,0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetVerStr, PadsTheSecondAndFourthPart)
{
    EXPECT_EQ(TMFileVersion().GetVerStr(), "0,00,0,00");
    EXPECT_EQ(Version({1, 0, 4, 1208}).GetVerStr(), "1,00,4,1208");
    EXPECT_EQ(Version({2, 5, 0, 7}).GetVerStr(), "2,05,0,07");
    // The sign stands before the padding zero: -5 prints as -05.
    EXPECT_EQ(Version({-1, -5, 0, 0}).GetVerStr(), "-1,-05,0,00");

    TMFileVersion back;
    // The padded text must parse back to the same version, "00" giving 0.
    back.SetVerStr(Version({1, 0, 4, 1208}).GetVerStr());
    EXPECT_EQ(back.GetVerStr(), "1,00,4,1208");
}

struct CompareCase {
    const char* name;
    Parts left, right;
    int expected;
};

class Compare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Compare, OrdersByPackedPairs)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(Version(c.left).Compare(Version(c.right)), c.expected);
    // Swapping the sides must flip the sign; equal versions stay at 0.
    EXPECT_EQ(Version(c.right).Compare(Version(c.left)), -c.expected);
}

// Each pair acts as one unsigned 32-bit number, the first part shifted up by 16 bits and the
// second or-ed in. Release 5, build 0 is 327680 and beats release 4, build 65535, which is 327679.
// Minor 65536 spills into the major: 0x20000 | 0x10000 equals 0x30000, the same as major 3. A
// major of -1 shifts to 0xFFFF0000, just as 65535 does.
INSTANTIATE_TEST_SUITE_P(Pairs, Compare,
    ::testing::Values(
        CompareCase{"NewerBuild", {1, 0, 4, 1300}, {1, 0, 4, 1208}, 1},
        CompareCase{"Equal", {1, 0, 4, 1208}, {1, 0, 4, 1208}, 0},
        CompareCase{"FirstPairDecides", {2, 0, 0, 0}, {1, 99, 99, 99}, 1},
        CompareCase{"ReleaseOverBuild", {1, 0, 5, 0}, {1, 0, 4, 65535}, 1},
        CompareCase{"FileWithoutVersionOverMissing", {0, 0, 0, 1}, {0, 0, 0, 0}, 1},
        CompareCase{"OrMergesOverflowingMinor", {2, 65536, 0, 0}, {3, 0, 0, 0}, 0},
        CompareCase{"NegativeIsLargeUnsigned", {-1, 0, 0, 0}, {65535, 0, 0, 0}, 0},
        CompareCase{"NegativeBeatsPositive", {1, 0, 0, -1}, {1, 0, 9, 9}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    // Puts the wanted file or folder at the path, or nothing for the missing case.
    std::function<void(const std::string& path)> make;
    const char* parts;
};

class GetVersionFromFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(GetVersionFromFile, ReadsTheBlockOrTellsMissingFromUnversioned)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("file").toStdString();
    GetParam().make(path);
    // The nines show that even the zeros in the result were written by the call.
    TMFileVersion v = Version({9, 9, 9, 9});
    v.GetVersionFromFile(path);
    EXPECT_EQ(Str(v), GetParam().parts);
}

// A file without a version block reads as 0,0,0,1 and a missing file or a folder as 0,0,0,0, so
// Compare ranks an unversioned file above one that isn't there.
INSTANTIATE_TEST_SUITE_P(Files, GetVersionFromFile,
    ::testing::Values(
        FileCase{"WithBlock",
                 [](const std::string& p) { WriteElfWithVersionBlock(p, {1, 0, 4, 1208, "P", "C", "A"}); }, "1,0,4,1208"},
        FileCase{"HighestParts",
                 [](const std::string& p) { WriteElfWithVersionBlock(p, {65535, 1, 65535, 2, "", "", ""}); },
                 "65535,1,65535,2"},
        FileCase{"WithoutBlock", [](const std::string& p) { std::ofstream(p) << "text"; }, "0,0,0,1"},
        FileCase{"EmptyFile", [](const std::string& p) { std::ofstream{p}; }, "0,0,0,1"},
        FileCase{"Missing", [](const std::string&) {}, "0,0,0,0"},
        FileCase{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "0,0,0,0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
