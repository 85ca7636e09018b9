/*
 * Cuts text at its first NUL and splits it at any kind of line break, copying only where line ends
 * must be rewritten.
 */
#include "app/TextLines.h"

std::string_view TextUpToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

std::string CrLfLines(std::string_view text)
{
    text = TextUpToNul(text);
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(text, lineStart, i - lineStart);
        out += "\r\n";
        // Skips the LF of a pair, which would otherwise add an empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    // Only an unfinished last line is left here: "a\nb" gains a closing break, "a\n" nothing more.
    if (lineStart < text.size()) {
        out.append(text, lineStart);
        out += "\r\n";
    }
    return out;
}

std::string_view FirstLine(std::string_view text)
{
    text = TextUpToNul(text);
    return text.substr(0, text.find_first_of("\r\n"));
}
