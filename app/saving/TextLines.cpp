/*
 * Cuts raw text at its first NUL, then rebuilds its lines with CR LF ends or picks out the first;
 * the views returned point into the caller's text, so they live no longer than it does.
 */
#include "app/saving/TextLines.h"

#include <algorithm>

std::string_view TextUpToNul(std::string_view text)
{
    if (text.empty())
        return text;  // may have no data at all
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul ? text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())) : text;
}

std::string CrLfLines(std::string_view text)
{
    text = TextUpToNul(text);
    std::string out;
    // Room for the worst case, so the text is never copied while it grows.
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) + 2);
    ForEachCrLfPiece(text, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

std::string_view FirstLine(std::string_view text)
{
    text = TextUpToNul(text);
    if (text.empty())
        return text;
    // The LF search covers only what precedes the CR: "ab\ncd\r" gives end 5, then 2.
    std::size_t end = text.size();
    for (char brk : {'\r', '\n'})
        if (const void* at = std::memchr(text.data(), brk, end))
            end = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    return text.substr(0, end);
}
