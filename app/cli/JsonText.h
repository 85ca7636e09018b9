#pragma once
// The program's 8-bit text as a JSON string, written without Qt so that `recent` loads none.
#include <string>
#include <string_view>

// text, in the system code page, as a JSON string in UTF-8, exactly as Qt's compact writer writes
// the same text: quoted; `"`, `\` and the characters below U+0020 escaped (\b \f \n \r \t, the
// rest as \u00xx); everything else as it is. A byte the code page cannot read becomes "?", as it
// does everywhere the program shows such text.
std::string JsonString(std::string_view text);
