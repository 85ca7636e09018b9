/*
 * Works out the history file's path from its arguments alone, without reading the environment or
 * touching the disk.
 */
#include "app/history/HistoryPath.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string ChooseHistoryFile(const std::string& settingsFile, bool settingsPerUser, const std::string& xdgStateHome,
                              const std::string& home)
{
    // Only the last extension is swapped: /a/my.conf gives /a/my.history.sqlite3.
    if (!settingsPerUser)
        return fs::path(settingsFile).replace_extension(".history.sqlite3").string();
    // Only an absolute XDG_STATE_HOME counts; otherwise ~/.local/state.
    const fs::path state = !xdgStateHome.empty() && fs::path(xdgStateHome).is_absolute()
                               ? fs::path(xdgStateHome)
                               : fs::path(home.empty() ? "/tmp" : home) / ".local" / "state";
    // With neither folder given, the file lands under /tmp/.local/state.
    return (state / "dropbasket" / "history.sqlite3").string();
}
