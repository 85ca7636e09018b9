/*
 * Rewrites paths for a terminal and leaves them alone for pipes. PathFor decides by stream;
 * PrintablePath walks the bytes as a small state machine moving between bare text, plain quotes
 * and $'' quotes.
 */
#include "app/cli/PrintablePath.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

bool IsControl(char c)
{
    // Unsigned, because bytes from 0x80 up, as in UTF-8 names, would be negative in a signed char
    // and pass as control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

std::string Escaped(char c)
{
    switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: {
        char octal[8];
        // ESC, 0x1b, becomes \033.
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
        return octal;
    }
    }
}

}  // namespace

std::string PrintablePath(std::string_view path)
{
    // An empty path returns here too, so front() below has a character to read.
    if (std::none_of(path.begin(), path.end(), IsControl))
        return std::string(path);
    enum { Bare, Quoted, Escaping } state = Bare;
    // As ls writes it: a path that begins with a control character begins with an empty quote.
    std::string shown = IsControl(path.front()) ? "''" : "";
    // Closes the open quote, then opens the next: a, newline, b comes out as 'a'$'\n''b'.
    const auto enter = [&](decltype(state) next) {
        if (state == next)
            return;
        if (state != Bare)
            shown += '\'';
        if (next == Quoted)
            shown += '\'';
        else if (next == Escaping)
            shown += "$'";
        state = next;
    };
    for (const char c : path) {
        if (IsControl(c)) {
            enter(Escaping);
            shown += Escaped(c);
        } else if (c == '\'') {
            // A single quote cannot stand inside single quotes, so it goes between them.
            enter(Bare);
            shown += "\\'";
        } else {
            enter(Quoted);
            shown += c;
        }
    }
    enter(Bare);
    return shown;
}

std::string PathFor(int fd, std::string_view path)
{
    // Asked once per stream: a drop may print thousands of paths.
    static const bool terminal[3] = {::isatty(0) == 1, ::isatty(1) == 1, ::isatty(2) == 1};
    const bool shown = fd >= 0 && fd < 3 ? terminal[fd] : ::isatty(fd) == 1;
    return shown ? PrintablePath(path) : std::string(path);
}
