/*
 * Checks the conversions between code page bytes and UTF-16, and how many bytes the character at a
 * position takes. Fixed tables are run through parameterised tests, in both directions where
 * nothing may be lost, and single tests cover what can't be converted. The UTF-8 path is also
 * checked without written-out results: its output is compared with iconv's for the same input,
 * first on chosen edge cases and then on random texts from a fixed seed.
 */
#include "platform/winapi/CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Rows must survive both directions exactly, so they hold just characters their code page has.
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

// The first literal is split before the b because a hex escape would take b as another digit.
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
    // The cut sequence gives one question mark for each of its two bytes, not one for the whole.
    EXPECT_EQ(Utf8ToAnsi("x\xE4\xB8", "GBK"), "x??");
}

// UTF-8 is converted without iconv; glibc's converter, reached through another of its names for
// UTF-8, must give the same for every input, ill-formed ones above all.
constexpr char kIconvUtf8[] = "ISO-10646/UTF8/";

struct Utf8Case {
    const char* name;
    std::string bytes;
};

// GoogleTest finds this by its name and prints the case's name instead of the struct's raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8LikeIconv : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8LikeIconv, ToUtf16)
{
    EXPECT_EQ(AnsiToWide(GetParam().bytes, "UTF-8"), AnsiToWide(GetParam().bytes, kIconvUtf8));
}

// The every_length row holds the first and last character of the 2-, 3- and 4-byte forms, from
// U+0080 as C2 80 to U+10FFFF as F4 8F BF BF.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8LikeIconv,
    ::testing::Values(Utf8Case{"ascii_and_nul", std::string("a\0b", 3)},
                      Utf8Case{"every_length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
                      Utf8Case{"overlong", "\xC0\x80\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF"},
                      Utf8Case{"surrogates", "\xED\xA0\x80\xED\xBF\xBF"},
                      Utf8Case{"past_u10ffff", "\xF4\x90\x80\x80\xF5\x80\x80\x80\xFF"},
                      Utf8Case{"lone_continuations", "\x80\xBF" "a\x80"},
                      Utf8Case{"cut_by_the_next_character", "\xE4\xB8" "a\xF0\x9F\x98" "b"},
                      Utf8Case{"cut_by_the_end", "x\xF0\x9F\x98"},
                      Utf8Case{"byte_order_mark", "\xEF\xBB\xBFz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8LikeIconv, ManyRandomTextsBothWays)
{
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int n = 0; n < 20000; ++n) {
        std::string bytes;
        std::u16string units;
        for (std::uint32_t i = 0, length = next() % 12; i < length; ++i) {
            // Mostly bytes and units near the edges of the forms.
            const std::uint32_t r = next() >> 8;
            bytes.push_back(static_cast<char>(r % 3 == 0 ? r & 0x7F : 0x80 | (r & 0x7F)));
            // Multiples of 4 become surrogates, paired or alone as chance has it. For r = 0x1E4
            // the unit is 0xD800 + 0x1E = 0xD81E; the byte above is 0xE4, as r isn't a multiple of
            // 3.
            units.push_back(static_cast<char16_t>(r % 4 == 0 ? 0xD800 + (r >> 4) % 0x800 : r & 0xFFFF));
        }
        ASSERT_EQ(AnsiToWide(bytes, "UTF-8"), AnsiToWide(bytes, kIconvUtf8)) << ::testing::PrintToString(bytes);
        ASSERT_EQ(WideToAnsi(units, "UTF-8"), WideToAnsi(units, kIconvUtf8)) << ::testing::PrintToString(units);
    }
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

// GBK's second byte can be 0x5C, the backslash, so A3 5C must count as 2. Cut, stray, overlong and
// surrogate sequences count as 1, so a caller stepping by the length still moves on; E0 80 AF, for
// one, would otherwise decode to a slash.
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
