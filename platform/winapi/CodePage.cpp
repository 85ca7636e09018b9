/*
 * Converts between 8-bit text in a code page, UTF-16 and UTF-8, and measures characters so that
 * text can be cut between them. The public functions branch on IsUtf8: UTF-8 is copied or goes
 * through the loops here, and other code pages go through Convert and iconv. The default code page
 * is one value for the process, detected at first use; SetSystemCodePage replaces it in place, so
 * references from SystemCodePage show the new one.
 */
#include "platform/winapi/CodePage.h"

#include "platform/posix/Utf8.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform {
namespace {

CodePage DetectCodePage()
{
    // Reading the environment's locale without disturbing a locale the program set itself.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    // Copied into a string before freelocale, because the text returned belongs to the locale
    // object. When newlocale fails the name stays empty and UTF-8 is chosen below.
    std::string cs = loc ? nl_langinfo_l(CODESET, loc) : "";
    if (loc)
        freelocale(loc);
    // ANSI_X3.4-1968 is what glibc calls the ASCII charset of the C locale; ASCII text is valid
    // UTF-8 as it stands.
    if (cs.empty() || cs == "ANSI_X3.4-1968" || cs == "UTF-8" || cs == "utf8")
        return "UTF-8";
    return cs;
}

CodePage& CurrentCodePage()
{
    static CodePage cp = DetectCodePage();
    return cp;
}

bool IsUtf8(const CodePage& cp)
{
    return strcasecmp(cp.c_str(), "UTF-8") == 0 || strcasecmp(cp.c_str(), "UTF8") == 0;
}

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};

// Converts with iconv; an unconvertible input character is replaced by `replacement`
// (given in the target encoding) and skipped by `skipBytes` input bytes at a time.
std::string Convert(std::string_view in, const char* to, const char* from, std::string_view replacement,
                    std::size_t skipBytes)
{
    // iconv_open reports failure as -1, not null; a charset pair it does not know gives an empty
    // result.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> guard(cd);

    std::string out;
    out.reserve(in.size() * 2 + 8);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc == static_cast<std::size_t>(-1)) {
            // The buffer is full, but what it holds is already appended and iconv has moved inPtr
            // and inLeft, so the next round carries on from there.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (cut at the end): replace and move on.
            out.append(replacement);
            // Fewer than skipBytes may be left, as when UTF-16 input ends in half a unit; inLeft
            // is unsigned and must not wrap.
            std::size_t skip = std::min(skipBytes, inLeft);
            inPtr += skip;
            inLeft -= skip;
        }
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // A call without input writes the bytes that return a stateful encoding to its initial shift
    // state.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    return out;
}

// UTF-8 to UTF-16 without iconv, which would load a conversion module for the first text of a
// process: each ill-formed byte becomes "?", as the iconv conversion makes it.
std::u16string WideFromUtf8(std::string_view utf8)
{
    std::u16string wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = Utf8SequenceLength(utf8, i);
        if (length == 0) {
            wide.push_back(u'?');
            ++i;
            continue;
        }
        const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i + k])); };
        // The mask drops the length bits of the lead byte, and each later byte adds six bits. E2
        // 82 AC has length 3: 0x7F >> 3 is 0x0F, which leaves 2, then 0x82, then 0x20AC.
        char32_t c = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (byte(k) & 0x3F);
        // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return wide;
}

// UTF-16 to UTF-8 without iconv; a unit of no character (a lone surrogate) becomes "?".
std::string Utf8FromWide(std::u16string_view wide)
{
    std::string utf8;
    // A single unit needs at most 3 bytes and a pair 4 for its two units, so the string does not
    // grow again.
    utf8.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // The low half is consumed here by ++i, so the loop does not meet it again as a lone
        // surrogate.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = u'?';
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

}  // namespace

const CodePage& SystemCodePage() { return CurrentCodePage(); }

void SetSystemCodePage(const CodePage& cp) { CurrentCodePage() = cp; }

std::u16string AnsiToWide(std::string_view ansi, const CodePage& cp)
{
    if (IsUtf8(cp))
        return WideFromUtf8(ansi);
    // The replacement is given with its length because a plain literal would end at its NUL.
    // Naming UTF-16LE instead of UTF-16 keeps iconv from putting a byte-order mark in front.
    std::string bytes = Convert(ansi, "UTF-16LE", cp.c_str(), std::string_view("?\0", 2), 1);
    std::u16string wide(bytes.size() / 2, u'\0');
    // Joining the bytes by hand gives the same units whatever the byte order of the machine.
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return wide;
}

std::string Utf16LeBytes(std::u16string_view wide)
{
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (char16_t c : wide) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::string WideToAnsi(std::u16string_view wide, const CodePage& cp)
{
    if (IsUtf8(cp))
        return Utf8FromWide(wide);
    // A unit that does not convert (a lone surrogate, a character the code page lacks) is 2 bytes.
    return Convert(Utf16LeBytes(wide), cp.c_str(), "UTF-16LE", "?", 2);
}

std::string AnsiToUtf8(std::string_view ansi, const CodePage& cp)
{
    // Ill-formed bytes pass through unchanged here, whereas AnsiToWide turns them into "?".
    if (IsUtf8(cp))
        return std::string(ansi);
    return Convert(ansi, "UTF-8", cp.c_str(), "?", 1);
}

std::string Utf8ToAnsi(std::string_view utf8, const CodePage& cp)
{
    if (IsUtf8(cp))
        return std::string(utf8);
    // The code page is named because the default argument would read the input as the system's
    // 8-bit text.
    std::u16string wide = AnsiToWide(utf8, "UTF-8");
    return WideToAnsi(wide, cp);
}

std::size_t AnsiCharLength(std::string_view ansi, std::size_t pos, const CodePage& cp)
{
    // Zero is returned only at or past the end, so a loop that stays inside the text moves on at
    // every step.
    if (pos >= ansi.size())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(ansi[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80)
        return 1;
    if (IsUtf8(cp)) {
        const std::size_t length = Utf8SequenceLength(ansi, pos);
        return length ? length : 1;
    }
    // Double-byte code pages (GBK, GB18030's two-byte range, Big5, Shift-JIS): lead 0x81..0xFE.
    if (lead >= 0x81 && lead <= 0xFE && pos + 1 < ansi.size()) {
        unsigned char trail = byte(pos + 1);
        // A digit as second byte marks a four-byte GB18030 character: 81 30 81 30 gives 4, but 1
        // when it is cut short.
        if (strncasecmp(cp.c_str(), "GB18030", 7) == 0 && trail >= 0x30 && trail <= 0x39)
            return pos + 3 < ansi.size() ? 4 : 1;
        if (trail >= 0x40 && trail != 0x7F && trail != 0xFF)
            return 2;
    }
    return 1;
}

std::size_t AnsiFittingLength(std::string_view ansi, std::size_t limit, const CodePage& cp)
{
    std::size_t length = 0;
    // With UTF-8 "a€" and a limit of 3, "a" brings length to 1; the three bytes of "€" would make
    // 4, so the result is 1.
    while (length < ansi.size()) {
        const std::size_t next = length + AnsiCharLength(ansi, length, cp);
        if (next > limit)
            break;
        length = next;
    }
    return length;
}

}  // namespace platform
