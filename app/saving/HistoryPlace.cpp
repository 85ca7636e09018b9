/*
 * Derives the history file's path from the settings file in use and the environment, and reads
 * from those settings whether history is kept.
 */
#include "app/saving/HistoryPlace.h"

#include "app/history/HistoryPath.h"
#include "platform/posix/Environment.h"
#include "settings/BasketSettings.h"
#include "settings/SettingsPath.h"

std::string HistoryFileName()
{
    const std::string settings = SettingsFileName();
    const std::string xdgConfig = platform::EnvironmentValue("XDG_CONFIG_HOME");
    const std::string home = platform::EnvironmentValue("HOME");
    // Per-user means no settings file was given and the name matches what ChooseSettingsFile picks
    // from the environment's folders alone.
    const bool perUser = !SettingsFileGiven() && settings == ChooseSettingsFile("", "", false, xdgConfig, home);
    return ChooseHistoryFile(settings, perUser, platform::EnvironmentValue("XDG_STATE_HOME"), home);
}

bool HistoryKept()
{
    BasketSettings settings;
    settings.Load();
    return settings.Options.KeepHistory;
}
