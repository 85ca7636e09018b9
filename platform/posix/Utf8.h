#pragma once
// The one rule for which UTF-8 byte sequences are well-formed.
#include <cstddef>
#include <string_view>

namespace platform {

// 2, 3 or 4 for a byte that may start a multi-byte sequence (0xC2..0xF4), 0 for any other.
std::size_t Utf8LeadLength(unsigned char lead);

// Length of the well-formed sequence at text[i] (1 for ASCII), 0 when none starts there: no
// overlong forms, surrogates, code points past U+10FFFF or sequences cut by the text's end.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// Whether the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace platform
