/*
 * Checks how UTF-8 is measured, once for a whole sequence at a position in a text and once for a
 * lead byte alone. The sequence check looks at the bytes that follow and answers 0 for anything
 * ill-formed or cut short. The lead check sees a single byte, so it can only tell what length that
 * byte announces.
 */
#include "platform/posix/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The position counts bytes, not characters. The text is a std::string so that it can hold a NUL,
// which counts as a sequence of one byte.
struct SequenceCase {
    const char* name;
    std::string text;
    std::size_t pos;
    std::size_t length;
};

class Utf8Sequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8Sequence, TakesOnlyWellFormedSequences)
{
    const SequenceCase& c = GetParam();
    EXPECT_EQ(platform::Utf8SequenceLength(c.text, c.pos), c.length);
}

// Each range's edges: the last byte outside and the first and last inside.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Sequence,
    ::testing::Values(
        SequenceCase{"Ascii", "a\xC3\xA9", 0, 1},
        SequenceCase{"Nul", std::string(1, '\0'), 0, 1},
        SequenceCase{"TwoBytesAfterAscii", "a\xC3\xA9", 1, 2},
        SequenceCase{"SmallestTwoByteLead", "\xC2\x80", 0, 2},
        SequenceCase{"OverlongTwoBytes", "\xC1\xBF", 0, 0},
        SequenceCase{"StrayContinuation", "\x80\x80", 0, 0},
        SequenceCase{"ThreeBytes", "\xE4\xB8\xAD", 0, 3},
        SequenceCase{"SmallestThreeBytes", "\xE0\xA0\x80", 0, 3},
        SequenceCase{"OverlongThreeBytes", "\xE0\x9F\xBF", 0, 0},
        SequenceCase{"LastBeforeSurrogates", "\xED\x9F\xBF", 0, 3},
        SequenceCase{"Surrogate", "\xED\xA0\x80", 0, 0},
        SequenceCase{"SmallestFourBytes", "\xF0\x90\x80\x80", 0, 4},
        SequenceCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", 0, 0},
        SequenceCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", 0, 4},
        SequenceCase{"PastLargestCodePoint", "\xF4\x90\x80\x80", 0, 0},
        SequenceCase{"LeadF5", "\xF5\x80\x80\x80", 0, 0},
        SequenceCase{"LeadFF", "\xFF", 0, 0},
        SequenceCase{"CutByTheEnd", "\xE4\xB8", 0, 0},
        SequenceCase{"BrokenByAscii", "\xE4" "a\xAD", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Lead, GivesTheSequenceLengthALeadStarts)
{
    // ASCII gives 0 here although it is a sequence of length 1, since it leads no longer one. C1
    // could only start an overlong form and F5 only a value past U+10FFFF, so both give 0 as well.
    const std::pair<unsigned char, std::size_t> cases[] = {
        {0x41, 0}, {0x80, 0}, {0xC1, 0}, {0xC2, 2}, {0xDF, 2}, {0xE0, 3},
        {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0},
    };
    for (const auto& [lead, length] : cases)
        EXPECT_EQ(platform::Utf8LeadLength(lead), length) << int(lead);
}

}  // namespace
