#include "Common/MtCommon.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/posix/Numbers.h"
#include "platform/winapi/VersionInfo.h"

TRect VisibleRectFor(const std::optional<TRect>& taskbar, int screenWidth, int screenHeight)
{
    if (!taskbar)
        return {0, 0, screenWidth, screenHeight};
    const TRect& tb = *taskbar;
    // A bar that starts away from the left edge is taken to sit at the right, and so on for the
    // other sides. On 1920×1080 the bar {0,1040,1920,1080} fails this test, passes the next with
    // top 1040 and leaves {0,0,1920,1040}; a left bar {0,0,60,1080} gets to the third test and
    // leaves {60,0,1920,1080}.
    if (tb.left > 0)
        return {0, tb.top, tb.left, tb.bottom};
    if (tb.top > 0)
        return {tb.left, 0, tb.right, tb.top};
    if (tb.right < screenWidth)
        return {tb.right, tb.top, screenWidth, tb.bottom};
    if (tb.bottom < screenHeight)
        return {tb.left, tb.bottom, tb.right, screenHeight};
    // Reached when the bar covers the whole screen; the full screen is returned rather than an
    // empty area.
    return {0, 0, screenWidth, screenHeight};
}

namespace {

// NUL is left out on purpose of the range: at() in SplitCommaText yields 0 past the end, which is
// what stops the blank-skipping loops.
bool IsBlankOrControl(unsigned char c) { return c >= 1 && c <= 32; }

// Comma-text splitting of a string list; text ends at its first NUL.
std::vector<std::string> SplitCommaText(const std::string& whole)
{
    const std::string text = whole.substr(0, whole.find('\0'));
    std::vector<std::string> items;
    std::size_t p = 0;
    auto at = [&](std::size_t i) -> unsigned char { return i < text.size() ? text[i] : 0; };
    while (IsBlankOrControl(at(p)))
        ++p;
    while (p < text.size()) {
        std::string item;
        // In a quoted item blanks and commas are ordinary text and a doubled quote stands for one:
        // "a""b" gives a"b. Without a closing quote the item runs to the end of the text.
        if (at(p) == '"') {
            ++p;
            while (p < text.size()) {
                if (at(p) == '"') {
                    if (at(p + 1) != '"') {
                        ++p;
                        break;
                    }
                    ++p;
                }
                item += text[p++];
            }
        } else {
            // A blank ends an unquoted item just as a comma does, so 1, 2 3 gives three items.
            while (p < text.size() && !IsBlankOrControl(at(p)) && at(p) != ',')
                item += text[p++];
        }
        items.push_back(std::move(item));
        while (IsBlankOrControl(at(p)))
            ++p;
        if (at(p) == ',') {
            // A comma as the very last character adds an empty item: 1,2, gives three items, the
            // last one empty.
            if (p + 1 == text.size())
                items.emplace_back();
            do
                ++p;
            while (IsBlankOrControl(at(p)));
        }
    }
    return items;
}

// Decimal with an optional sign, or up to eight hexadecimal digits after "$", "x" or "0x".
std::optional<std::int32_t> ItemToInt(const std::string& item)
{
    std::size_t hexStart = 0;
    if (item.starts_with('$') || item.starts_with('x'))
        hexStart = 1;
    else if (item.starts_with("0x"))
        hexStart = 2;
    if (hexStart) {
        const std::size_t digits = item.size() - hexStart;
        if (digits == 0 || digits > 8)
            return std::nullopt;
        std::uint32_t v = 0;
        for (std::size_t i = hexStart; i < item.size(); ++i) {
            int d = platform::HexDigit(item[i]);
            if (d < 0)
                return std::nullopt;
            // With at most eight digits no bits are shifted out. The full 32 bits are then
            // reinterpreted as signed, so $FFFFFFFF becomes -1.
            v = v << 4 | static_cast<std::uint32_t>(d);
        }
        return static_cast<std::int32_t>(v);
    }

    std::size_t i = 0;
    const bool negative = item.starts_with('-');
    if (negative || item.starts_with('+'))
        i = 1;
    if (i == item.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < item.size(); ++i) {
        if (item[i] < '0' || item[i] > '9')
            return std::nullopt;
        v = v * 10 + (item[i] - '0');
        // The limit is one above the largest int32 so that -2147483648 gets through; 2147483648
        // without the minus is refused after the loop. Testing at each digit keeps v itself from
        // overflowing on long input.
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    v = negative ? -v : v;
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

bool IsExistingFile(const std::string& fileName)
{
    struct stat st;
    return stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::uint32_t Pack(std::int32_t high, std::int32_t low)
{
    // The high part fills the upper 16 bits: 1 and 2 give 0x00010002.
    return static_cast<std::uint32_t>(high) << 16 | static_cast<std::uint32_t>(low);
}

}  // namespace

void TMFileVersion::GetVersionFromFile(const std::string& fileName)
{
    Major = Minor = Release = Build = 0;
    // Set before the version block is looked for, so each early return below leaves 0,0,0,1 for a
    // file that exists.
    if (IsExistingFile(fileName))
        Build = 1;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    if (size == 0)
        return;
    auto buffer = std::make_unique<unsigned char[]>(size);
    if (!GetFileVersionInfoA(fileName.c_str(), handle, size, buffer.get()))
        return;
    void* value = nullptr;
    UINT length = 0;
    // The length test guarantees that the copy below does not read beyond the block that was
    // found.
    if (!VerQueryValueA(buffer.get(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return;
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    Major = static_cast<std::int32_t>(fixed.dwFileVersionMS >> 16);
    Minor = static_cast<std::int32_t>(fixed.dwFileVersionMS & 0xFFFF);
    Release = static_cast<std::int32_t>(fixed.dwFileVersionLS >> 16);
    Build = static_cast<std::int32_t>(fixed.dwFileVersionLS & 0xFFFF);
}

int TMFileVersion::Compare(const TMFileVersion& other) const
{
    // The Major and Minor pair decides first and the second pair counts only when the first is
    // equal: 1,2,0,5 against 1,2,0,9 ties on 0x00010002, then 5 < 9 gives -1.
    const std::uint32_t mine[] = {Pack(Major, Minor), Pack(Release, Build)};
    const std::uint32_t theirs[] = {Pack(other.Major, other.Minor), Pack(other.Release, other.Build)};
    for (int i = 0; i < 2; ++i) {
        if (mine[i] > theirs[i])
            return 1;
        if (mine[i] < theirs[i])
            return -1;
    }
    return 0;
}

std::string TMFileVersion::GetVerStr() const
{
    char text[64];
    // Minor and Build get at least two digits: 1,2,3,4 prints as 1,02,3,04, which SetVerStr reads
    // back to the same parts. Four int32 values of up to 11 characters and three commas fit the
    // buffer.
    std::snprintf(text, sizeof text, "%d,%.02d,%d,%.02d", Major, Minor, Release, Build);
    return text;
}

void TMFileVersion::SetVerStr(const std::string& text)
{
    Major = Minor = Release = Build = 0;
    const std::vector<std::string> items = SplitCommaText(text);
    std::int32_t* parts[] = {&Major, &Minor, &Release, &Build};
    for (std::size_t i = 0; i < 4 && i < items.size(); ++i) {
        // Parts already stored are kept when a later item fails: 1,5,x,7 leaves 1,5,0,0. A dot
        // does not separate items, so 1.5 fails as a whole and leaves 0,0,0,0.
        std::optional<std::int32_t> v = ItemToInt(items[i]);
        if (!v)
            return;
        *parts[i] = *v;
    }
}
