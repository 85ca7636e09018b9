/*
 * Checks UTF-8 one sequence at a time: the lead byte gives the length, then the following bytes
 * are checked, and IsUtf8 steps from sequence to sequence until one answers 0.
 */
#include "platform/posix/Utf8.h"

namespace platform {

std::size_t Utf8LeadLength(unsigned char lead)
{
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // The caller must pass i below text.size(); it is not checked here.
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    const std::size_t length = Utf8LeadLength(lead);
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // The second byte's range is what rules out overlong forms, surrogates and code points past U+10FFFF.
    const unsigned char second = byte(i + 1);
    // For example E0 80 80 is overlong, ED A0 80 would be the surrogate U+D800, and F4 90 80 80
    // would be U+110000.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

}  // namespace platform
