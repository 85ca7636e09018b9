/*
 * Pins down how single hex digits and whole integer texts are converted, with the accepted forms
 * next to the nearest refused ones. The integer cases form a table that one parameterised test
 * runs through.
 */
#include "platform/posix/Numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(HexDigit, DigitsAndBothCasesOfAToFOnlyEdgesIncluded)
{
    // The refused signs lie directly beside the accepted ranges, such as '/' before '0' and ':'
    // after '9'. '\xB1' is negative where char is signed.
    const std::pair<char, int> cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
        {'/', -1}, {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'\0', -1}, {'\xB1', -1},
    };
    for (const auto& [c, value] : cases)
        EXPECT_EQ(platform::HexDigit(c), value) << int(static_cast<unsigned char>(c));
}

struct IntCase {
    const char* name;
    const char* text;
    bool ok;
    int value;
};

class StrToInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToInt, FollowsTheNumberRules)
{
    const IntCase& c = GetParam();
    // No row expects 12345, so a value written by a failed conversion shows.
    int value = 12345;
    ASSERT_EQ(platform::TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 12345) << "a failed conversion leaves the value alone";
}

// Blanks may lead but not trail. Hex takes a sign, so "-$10" is -16, and wraps at 32 bits, while a
// ninth digit is refused. The smallest int is written as a subtraction because 2147483648 doesn't
// fit an int.
INSTANTIATE_TEST_SUITE_P(Texts, StrToInt,
    ::testing::Values(
        IntCase{"decimal", "192", true, 192},
        IntCase{"leading_blanks", "  42", true, 42},
        IntCase{"signs", "-5", true, -5},
        IntCase{"plus", "+7", true, 7},
        IntCase{"hex_0x", "0x10", true, 16},
        IntCase{"hex_0X_mixed_case", "0XfF", true, 255},
        IntCase{"hex_dollar", "$FF", true, 255},
        IntCase{"negative_hex", "-$10", true, -16},
        IntCase{"hex_wraps_32_bits", "$FFFFFFFF", true, -1},
        IntCase{"int_max", "2147483647", true, 2147483647},
        IntCase{"int_min", "-2147483648", true, -2147483647 - 1},
        IntCase{"beyond_int_max", "2147483648", false, 0},
        IntCase{"hex_too_long", "$100000000", false, 0},
        IntCase{"bare_0x", "0x", false, 0},
        IntCase{"bare_dollar", "$", false, 0},
        IntCase{"trailing_blank", "12 ", false, 0},
        IntCase{"empty", "", false, 0},
        IntCase{"blanks_only", "   ", false, 0},
        IntCase{"letters", "abc", false, 0},
        IntCase{"fraction", "1.5", false, 0},
        IntCase{"bad_hex_digit", "0x1G", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
