#pragma once
// Number texts as the settings file, version values and URIs write them.
#include <string_view>

namespace platform {

// The value of a hexadecimal digit of either case, or -1 for any other character.
int HexDigit(char c);

// Optional leading blanks, optional sign, then decimal digits, or hexadecimal digits after "$"
// or "0x"/"0X"; nothing may follow. Decimal must fit 32 bits signed; hexadecimal up to 8 digits
// (wrapping, so "$FFFFFFFF" is -1). False when the text is no such number.
bool TryStrToInt(std::string_view text, int& value);

}  // namespace platform
