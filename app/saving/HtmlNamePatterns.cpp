#include "app/saving/HtmlNamePatterns.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr auto npos = std::string_view::npos;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCaseAt(std::string_view text, std::size_t at, std::string_view lowerWord)
{
    if (at > text.size() || text.size() - at < lowerWord.size())
        return false;
    for (std::size_t i = 0; i < lowerWord.size(); ++i)
        if (Lower(text[at + i]) != lowerWord[i])
            return false;
    return true;
}

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// The next place at or after from where c (either case, for a letter) stands.
std::size_t FindFirstChar(std::string_view text, std::size_t from, char c)
{
    if (from >= text.size())
        return npos;
    if (!IsLowerLetter(c)) {
        const void* at = std::memchr(text.data() + from, c, text.size() - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : npos;
    }
    for (std::size_t i = from; i < text.size(); ++i)
        if ((text[i] | 0x20) == c)
            return i;
    return npos;
}

// The last place before end where c stands (c not a letter).
std::size_t FindLastChar(std::string_view text, std::size_t end, char c)
{
    end = std::min(end, text.size());
    if (end == 0)
        return npos;  // an empty view may have no data at all
    const void* at = memrchr(text.data(), c, end);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : npos;
}

std::size_t FindNoCase(std::string_view text, std::string_view lowerWord, std::size_t from = 0)
{
    for (std::size_t i = FindFirstChar(text, from, lowerWord[0]); i != npos; i = FindFirstChar(text, i + 1, lowerWord[0]))
        if (EqualsNoCaseAt(text, i, lowerWord))
            return i;
    return npos;
}

// lowerWord starts with a character that is not a letter.
std::size_t FindLastNoCase(std::string_view text, std::string_view lowerWord)
{
    for (std::size_t i = FindLastChar(text, text.size(), lowerWord[0]); i != npos; i = i == 0 ? npos : FindLastChar(text, i, lowerWord[0]))
        if (EqualsNoCaseAt(text, i, lowerWord))
            return i;
    return npos;
}

std::size_t FindLastQuote(std::string_view text)
{
    const std::size_t dq = FindLastChar(text, text.size(), '"');
    const std::size_t sq = FindLastChar(text, text.size(), '\'');
    return dq == npos ? sq : sq == npos ? dq : std::max(dq, sq);
}

// The white space of "\s" in the classic locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t SkipSpaces(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

// For a "src" at r: the opening quote's position when "\s+" stands right before it (no earlier
// than minStart) and "\s*=\s*" and a quote follow it.
std::optional<std::size_t> OpeningQuote(std::string_view text, std::size_t r, std::size_t minStart)
{
    if (r < minStart + 1 || !IsSpace(text[r - 1]))
        return std::nullopt;
    std::size_t at = SkipSpaces(text, r + 3);
    if (at >= text.size() || text[at] != '=')
        return std::nullopt;
    at = SkipSpaces(text, at + 1);
    if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
        return std::nullopt;
    return at;
}

// Calls visit(r, quote) for each "src" after the first "img" that begins a "\s+src\s*=\s*["']"
// run, in text order, until visit answers false.
template <typename Visit>
void ForEachSource(std::string_view text, Visit visit)
{
    std::size_t img = FindNoCase(text, "img");
    if (img == npos)
        return;
    const std::size_t minStart = img + 3;  // where "\s+" may start at the earliest
    for (std::size_t r = FindNoCase(text, "src", minStart + 1); r != npos; r = FindNoCase(text, "src", r + 1))
        if (auto quote = OpeningQuote(text, r, minStart); quote && !visit(*quote))
            return;
}

}  // namespace

std::string CaptureTitle(std::string_view text)
{
    // The greedy ".*>" takes the last ">" that still leaves a "</title" after it, and "(.*)"
    // runs to the last "</title".
    std::size_t open = FindNoCase(text, "<title");
    std::size_t close = FindLastNoCase(text, "</title");
    if (open == npos || close == npos || close == 0)
        return {};
    std::size_t gt = FindLastChar(text, close, '>');
    if (gt == npos || gt < open + 6)
        return {};
    return std::string(text.substr(gt + 1, close - gt - 1));
}

std::string CapturePictureAfterSlash(std::string_view text)
{
    // The capture runs from the last "/" before the last quote to that quote; any source whose
    // opening quote comes before that "/" lets the pattern match, the first one most easily.
    std::size_t lastQuote = FindLastQuote(text);
    if (lastQuote == npos || lastQuote == 0)
        return {};
    std::size_t slash = FindLastChar(text, lastQuote, '/');
    if (slash == npos)
        return {};
    bool matches = false;
    ForEachSource(text, [&](std::size_t quote) {
        matches = quote < slash;
        return false;
    });
    return matches ? std::string(text.substr(slash + 1, lastQuote - slash - 1)) : std::string();
}

std::string CapturePictureSource(std::string_view text)
{
    // The greedy ".*" before "\s+src" takes the last source that still has a quote after its own.
    std::size_t lastQuote = FindLastQuote(text);
    std::optional<std::size_t> chosen;
    ForEachSource(text, [&](std::size_t quote) {
        if (quote < lastQuote)
            chosen = quote;
        return true;
    });
    if (!chosen)
        return {};
    return std::string(text.substr(*chosen + 1, lastQuote - *chosen - 1));
}

std::string FirstTextBetweenTags(std::string_view text)
{
    // The start counts as a ">"; the end as a "<".
    std::size_t start = 0;
    for (;;) {
        std::size_t lt = text.find('<', start);
        std::size_t end = lt == npos ? text.size() : lt;
        if (end > start)
            return std::string(text.substr(start, end - start));
        std::size_t gt = text.find('>', start);
        if (gt == npos)
            return {};
        start = gt + 1;
    }
}
