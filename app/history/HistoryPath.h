#pragma once
// Where the drop history lives: beside a settings file of its own (named as that file with the
// extension ".history.sqlite3"), or, for the per-user settings of an installed basket, in the
// per-user state folder.
#include <string>

// settingsPerUser: the settings file is the per-user one nobody chose. xdgStateHome and home may be empty.
std::string ChooseHistoryFile(const std::string& settingsFile, bool settingsPerUser, const std::string& xdgStateHome,
                              const std::string& home);
