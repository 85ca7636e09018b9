#include "platform/winapi/CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct RoundTrip {
    const char* name;
    const char* codePage;
    std::string ansi;
    std::u16string wide;
};

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, ConvertsBothWays)
{
    const RoundTrip& c = GetParam();
    EXPECT_EQ(AnsiToWide(c.ansi, c.codePage), c.wide);
    EXPECT_EQ(WideToAnsi(c.wide, c.codePage), c.ansi);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodePageRoundTrip,
    ::testing::Values(
        RoundTrip{"GbkFullWidthColon", "GBK", "a\xA3\xBA" "b", u"a\uFF1Ab"},       // full-width colon
        RoundTrip{"GbkChinese", "GBK", "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"}, // 中文
        RoundTrip{"Utf8Chinese", "UTF-8", "\xE4\xB8\xAD" "x", u"\u4E2Dx"},
        RoundTrip{"Utf8Emoji", "UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600"},
        RoundTrip{"Empty", "UTF-8", "", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, CharactersTheCodePageLacksBecomeQuestionMarks)
{
    EXPECT_EQ(WideToAnsi(u"a\u0E01b", "GBK"), "a?b");  // Thai is not in GBK
    EXPECT_EQ(WideToAnsi(u"\u0101", "ISO-8859-1"), "?");
}

TEST(CodePage, BrokenInputBecomesQuestionMarksNotNothing)
{
    EXPECT_EQ(AnsiToWide("a\xFF" "b", "UTF-8"), u"a?b");
    EXPECT_EQ(Utf8ToAnsi("x\xE4\xB8", "GBK"), "x??");
}

struct CharLength {
    const char* name;
    const char* codePage;
    std::string text;
    std::size_t pos;
    std::size_t length;
};

class CodePageCharLength : public ::testing::TestWithParam<CharLength> {};

TEST_P(CodePageCharLength, NeverSplitsACharacter)
{
    const CharLength& c = GetParam();
    EXPECT_EQ(AnsiCharLength(c.text, c.pos, c.codePage), c.length);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodePageCharLength,
    ::testing::Values(
        CharLength{"GbkTrailByteIsNoBackslash", "GBK", "\xA3\\", 0, 2},
        CharLength{"GbkCutLeadByte", "GBK", "\xA3", 0, 1},
        CharLength{"GbkAscii", "GBK", "a", 0, 1},
        CharLength{"Utf8ThreeBytes", "UTF-8", "\xE4\xB8\xAD", 0, 3},
        CharLength{"Utf8FourBytes", "UTF-8", "\xF0\x9F\x98\x80", 0, 4},
        CharLength{"Utf8CutSequence", "UTF-8", "\xE4\xB8", 0, 1},
        CharLength{"Utf8StrayContinuation", "UTF-8", "\x80", 0, 1},
        CharLength{"Utf8LeadF5StartsNoCharacter", "UTF-8", "\xF5\x80\x80", 0, 1},
        CharLength{"Utf8LeadFFStartsNoCharacter", "UTF-8", "\xFF\x80\x80\x80", 0, 1},
        CharLength{"Utf8OverlongLeadC1", "UTF-8", "\xC1\xBF", 0, 1},
        CharLength{"Utf8OverlongThreeBytes", "UTF-8", "\xE0\x80\xAF", 0, 1},
        CharLength{"Utf8Surrogate", "UTF-8", "\xED\xA0\x80", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
