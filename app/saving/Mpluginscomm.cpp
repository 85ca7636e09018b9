#include "app/saving/Mpluginscomm.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include <array>
#include <exception>
#include <string_view>

namespace {

constexpr std::size_t kMaxNameUnits = 32;
constexpr std::size_t kNameHeadBytes = 1024;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// C0 controls and DEL: a name keeps none (a tab stands as a space), so a printed name cannot
// carry terminal escapes.
bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// What a name never begins or ends with: white space, and controls, which are dropped or become
// spaces.
bool IsBlank(char16_t c) { return IsControl(c) || IsWhiteSpace(c); }

void TrimBlanks(std::u16string& wide)
{
    std::size_t end = wide.size();
    while (end > 0 && IsBlank(wide[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsBlank(wide[begin]))
        ++begin;
    wide = wide.substr(begin, end - begin);
}

// Characters file names cannot hold, and what stands in for each (UTF-8; empty = removed).
struct Replacement {
    char from;
    std::string_view to;
};
constexpr std::array<Replacement, 11> kReplacements{{
    {'\r', ""},
    {'\n', " "},
    {'\\', "\xEF\xBC\xBC"},   // U+FF3C
    {'"', "\xEF\xBC\x82"},    // U+FF02
    {'/', "\xC3\xB7"},        // U+00F7
    {':', "\xEF\xBC\x9A"},    // U+FF1A
    {'*', "\xE2\x80\xBB"},    // U+203B
    {'?', "\xEF\xBC\x9F"},    // U+FF1F
    {'<', "\xE3\x80\x88"},    // U+3008
    {'>', "\xE3\x80\x89"},    // U+3009
    {'|', "\xE2\x80\x96"},    // U+2016
}};

struct SplitPath {
    std::string base;
    std::string ext;  // from the dot, or empty
};

// The extension starts at the last "." after the last "/", "\" and ":", counted in whole
// characters so that a double-byte character's trail byte is never taken for one of them.
SplitPath SplitExtension(const std::string& path, const platform::CodePage& cp)
{
    std::size_t dot = std::string::npos;
    for (std::size_t i = 0; i < path.size(); i += platform::AnsiCharLength(path, i, cp)) {
        char c = path[i];
        if (c == '.')
            dot = i;
        else if (c == '/' || c == '\\' || c == ':')
            dot = std::string::npos;
    }
    if (dot == std::string::npos)
        return {path, {}};
    return {path.substr(0, dot), path.substr(dot)};
}

std::string NumberedName(const SplitPath& split, unsigned long long n)
{
    return split.base + "(" + std::to_string(n) + ")" + split.ext;
}

// The name the create tries for number n (0: none): the last path element cut on a character
// boundary so that, number and extension included, it fits in the NAME_MAX bytes Linux takes.
std::string FittedName(const SplitPath& split, unsigned long long n, const platform::CodePage& cp)
{
    const std::string number = n ? "(" + std::to_string(n) + ")" : "";
    const std::size_t nameStart = split.base.rfind('/') + 1;  // npos + 1 == 0
    std::string name = split.base.substr(nameStart);
    std::string ext = split.ext;
    if (ext.size() + number.size() >= NAME_MAX) {
        name += ext;
        ext.clear();
    }
    const std::size_t room = NAME_MAX - number.size() - ext.size();
    if (name.size() > room)
        name.resize(platform::AnsiFittingLength(name, room, cp));
    return split.base.substr(0, nameStart) + name + number + ext;
}

// Anything but a folder occupies a name; a link to a folder counts as the folder, a dangling
// link as occupied.
bool FileExists(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        return true;
    return !S_ISDIR(st.st_mode);
}

}  // namespace

std::string GetValidFileName(std::string_view text, const platform::CodePage& cp)
{
    // Only the name's first characters are kept: converting a 1 KiB head gives the same first
    // units as converting a whole line of megabytes (a character's units depend on at most its
    // own 4 bytes, and the head holds far more than kMaxNameUnits of them).
    std::u16string wide = platform::AnsiToWide(text.substr(0, kNameHeadBytes), cp);
    TrimBlanks(wide);
    if (wide.size() > kMaxNameUnits) {
        std::size_t keep = kMaxNameUnits;
        if (IsHighSurrogate(wide[keep - 1]))
            --keep;  // never keep half of a pair
        wide.resize(keep);
        TrimBlanks(wide);
    }
    std::string cut = platform::WideToAnsi(wide, cp);

    std::array<std::string, kReplacements.size()> lookAlikes;
    for (std::size_t k = 0; k < kReplacements.size(); ++k)
        lookAlikes[k] = platform::Utf8ToAnsi(kReplacements[k].to, cp);

    // The look-alikes hold no replaced character, so one pass gives what eleven passes in
    // table order would.
    std::string result;
    result.reserve(cut.size() * 2);
    for (std::size_t i = 0; i < cut.size();) {
        std::size_t len = platform::AnsiCharLength(cut, i, cp);
        std::size_t k = 0;
        while (k < kReplacements.size() && !(len == 1 && cut[i] == kReplacements[k].from))
            ++k;
        if (k < kReplacements.size())
            result += lookAlikes[k];
        else if (len == 1 && cut[i] == '\t')
            result += ' ';
        else if (!(len == 1 && IsControl(static_cast<unsigned char>(cut[i]))))
            result.append(cut, i, len);
        i += len;
    }
    return result;
}

std::string VisibleFileName(const std::string& name, const platform::CodePage& cp)
{
    if (name.empty())
        return platform::Utf8ToAnsi("未命名", cp);
    if (name.front() == '.')
        return platform::Utf8ToAnsi("\xEF\xBC\x8E", cp) + name.substr(1);  // U+FF0E
    return name;
}

std::string WithoutControls(std::string_view text)
{
    std::string result;
    for (char c : text) {
        if (c == '\t')
            result += ' ';
        else if (!IsControl(static_cast<unsigned char>(c)))
            result += c;
    }
    const std::size_t begin = result.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    return result.substr(begin, result.find_last_not_of(' ') + 1 - begin);
}

std::string GetUniqueFileName(const std::string& path, const platform::CodePage& cp)
{
    if (!FileExists(path))
        return path;
    SplitPath split = SplitExtension(path, cp);
    for (unsigned long long n = 1;; ++n) {
        std::string candidate = NumberedName(split, n);
        if (!FileExists(candidate))
            return candidate;
    }
}

std::string StripExtension(const std::string& path, const platform::CodePage& cp)
{
    return SplitExtension(path, cp).base;
}

platform::ExclusiveFile::Names UniqueNames(const std::string& path, const platform::CodePage& cp)
{
    return [split = SplitExtension(path, cp), cp](unsigned long long n) { return FittedName(split, n, cp); };
}

platform::ExclusiveFile CreateUniqueFile(const std::string& path, unsigned mode, const platform::CodePage& cp)
{
    return platform::ExclusiveFile::Create(UniqueNames(path, cp), mode);
}
