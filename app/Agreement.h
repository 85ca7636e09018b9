#pragma once
// The user agreement the About box shows: the program's licence.
#include <string>
#include <vector>

// One line per entry, as UTF-8 literals converted to the system code page.
std::vector<std::string> AgreementText();
