#pragma once
// 8-bit text in the system code page, and its conversions (glibc iconv).
// Every conversion can be given a code page explicitly; by default it uses SystemCodePage().
#include <string>
#include <string_view>

namespace platform {

// An iconv character set name: "UTF-8", "GBK", "GB18030", ...
using CodePage = std::string;

// The locale's charset: UTF-8 for C/POSIX and UTF-8 locales, otherwise what the locale names.
const CodePage& SystemCodePage();
// Tests run the same code under GBK and UTF-8; nullptr-free override for the process.
void SetSystemCodePage(const CodePage& cp);

// Characters the target code page lacks become '?'.
std::u16string AnsiToWide(std::string_view ansi, const CodePage& cp = SystemCodePage());
std::string WideToAnsi(std::u16string_view wide, const CodePage& cp = SystemCodePage());
std::string AnsiToUtf8(std::string_view ansi, const CodePage& cp = SystemCodePage());
std::string Utf8ToAnsi(std::string_view utf8, const CodePage& cp = SystemCodePage());

// The UTF-16 code units as little-endian bytes, the layout of wide text in a data block.
std::string Utf16LeBytes(std::u16string_view wide);

// Byte length of the character starting at ansi[pos] (1 for a lone or broken byte),
// so character-wise work never splits a multi-byte character.
std::size_t AnsiCharLength(std::string_view ansi, std::size_t pos, const CodePage& cp = SystemCodePage());

// The longest head of ansi, in bytes, that fits in limit bytes without splitting a character.
std::size_t AnsiFittingLength(std::string_view ansi, std::size_t limit, const CodePage& cp = SystemCodePage());

// Literal texts in the sources are UTF-8; the program's 8-bit text is in the system code page.
inline std::string Ansi(std::string_view utf8Literal) { return Utf8ToAnsi(utf8Literal); }

}  // namespace platform
