#pragma once
// The text step's file: a dropped text saved as "<first line>.txt" in a folder.
#include <string>
#include <string_view>

// Writes text (8-bit, up to its first NUL) into a new file in folder named after its first line,
// every line ended by CR LF, and answers its path. Raises platform::Exception for an empty text
// and for a file that cannot be made.
std::string WriteTextFile(const std::string& folder, std::string_view text);
