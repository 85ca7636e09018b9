#pragma once
// Text broken into lines the way a string list takes it: each CR LF pair, each lone CR and each
// lone LF ends a line, the text ends at its first NUL, and a final line break adds no empty line.
#include <cstring>
#include <string>
#include <string_view>

// The text up to its first NUL.
std::string_view TextUpToNul(std::string_view text);

// Calls out(piece) with the text's lines, each followed by a "\r\n" piece; a text without lines
// gives no pieces. The text must already end before any NUL.
template <typename Out>
void ForEachCrLfPiece(std::string_view text, Out&& out)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // The next CR and the next LF, each searched again only once passed.
    auto next = [end](const char* from, char c) {
        const void* at = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
        return at ? static_cast<const char*>(at) : end;
    };
    const char* cr = next(begin, '\r');
    const char* lf = next(begin, '\n');
    const char* line = begin;
    while (line < end) {
        if (cr < line)
            cr = next(line, '\r');
        if (lf < line)
            lf = next(line, '\n');
        const char* brk = cr < lf ? cr : lf;
        out(std::string_view(line, static_cast<std::size_t>(brk - line)));
        out(std::string_view("\r\n", 2));
        if (brk == end)
            break;
        line = brk + (brk == cr && brk + 1 == lf ? 2 : 1);
    }
}

// Each line followed by CR LF; a text without lines gives empty text.
std::string CrLfLines(std::string_view text);

// A text has lines unless it is empty up to its first NUL.
inline bool HasLines(std::string_view text) { return !TextUpToNul(text).empty(); }

// The first line, without its line break.
std::string_view FirstLine(std::string_view text);
