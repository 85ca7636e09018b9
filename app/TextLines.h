#pragma once
// Text broken into lines the way a string list takes it: each CR LF pair, each lone CR and each
// lone LF ends a line, the text ends at its first NUL, and a final line break adds no empty line.
#include <string>
#include <string_view>

// The text up to its first NUL.
std::string_view TextUpToNul(std::string_view text);

// Each line followed by CR LF; a text without lines gives empty text.
std::string CrLfLines(std::string_view text);

// A text has lines unless it is empty up to its first NUL.
inline bool HasLines(std::string_view text) { return !TextUpToNul(text).empty(); }

// The first line, without its line break.
std::string_view FirstLine(std::string_view text);
