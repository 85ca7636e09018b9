/*
 * Parses single hexadecimal digits and whole integer texts without locale, exceptions or
 * allocation. TryStrToInt strips blanks, sign and prefix in that order, then takes one of two
 * digit loops; value is written only on success.
 */
#include "platform/posix/Numbers.h"

#include <climits>
#include <cstdint>

namespace platform {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool TryStrToInt(std::string_view text, int& value)
{
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return false;
    std::string_view s = text.substr(i);
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && s.front() == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // A bare "0x" is too short for this branch and fails in the decimal loop at the x.
        hex = true;
        s.remove_prefix(2);
    }
    if (s.empty())
        return false;

    if (hex) {
        // Leading zeros count towards the eight digits, so "$000000001" is refused.
        if (s.size() > 8)
            return false;
        std::uint32_t n = 0;
        for (char c : s) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            n = n * 16 + static_cast<std::uint32_t>(d);
        }
        // Negation wraps in unsigned arithmetic: "-$1" becomes 0xFFFFFFFF, stored as -1.
        if (negative)
            n = 0u - n;
        value = static_cast<std::int32_t>(n);
        return true;
    }

    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        // One past INT_MAX is let through for "-2147483648"; without the sign the check below
        // refuses it. Testing after each digit also keeps n from overflowing.
        if (n > std::int64_t(INT_MAX) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX || n < INT_MIN)
        return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace platform
