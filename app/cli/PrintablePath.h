#pragma once
// Paths as `ls` shows them on a terminal, so a name made from dropped text cannot send escape
// sequences to it.
#include <string>
#include <string_view>

// path unchanged when it holds no control character (C0 or DEL); otherwise quoted in the shell's
// form, each run of control characters as $'\NNN' (or \t, \n and the other C escapes).
std::string PrintablePath(std::string_view path);

// PrintablePath(path) when fd is a terminal, else path's bytes as they are.
std::string PathFor(int fd, std::string_view path);
