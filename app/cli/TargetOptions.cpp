/*
 * Collects the options that choose a destination and turns them into one TargetItem, either made
 * up from --to or taken from the settings' rows. The calls go in order: Take for each option,
 * Check once all are read, then Target.
 */
#include "app/cli/TargetOptions.h"

#include <filesystem>

#include "platform/posix/Exception.h"
#include "platform/posix/Numbers.h"
#include "settings/BasketSettings.h"
#include "settings/SettingsPath.h"

// Take has to handle exactly these names: the parsers use this list to decide whether a word is
// known and takes a value.
bool TargetOptions::Names(const std::string& arg)
{
    return arg == "--settings" || arg == "--target" || arg == "--to" || arg == "--type" || arg == "--info";
}

bool TargetOptions::Take(const std::string& arg, const std::string& value)
{
    if (arg == "--settings") {
        settings = value;
    } else if (arg == "--target") {
        int row = 0;
        // Rows count from 0, so 0 is the first target; whether the row exists is known only once
        // the settings are loaded.
        if (!platform::TryStrToInt(value, row) || row < 0)
            throw UsageError{"--target needs a row number"};
        targetRow = row;
    } else if (arg == "--to") {
        to = value;
    } else if (arg == "--type") {
        if (value != "text" && value != "html")
            throw UsageError{"--type is text or html"};
        type = value == "text" ? 0 : 1;
    } else if (arg == "--info") {
        info = value;
    } else {
        return false;
    }
    return true;
}

void TargetOptions::Check() const
{
    if (to && targetRow)
        throw UsageError{"--to and --target exclude each other"};
    if (!to && (type || info))
        throw UsageError{"--type and --info go with --to"};
}

std::optional<TargetItem> TargetOptions::Target() const
{
    if (to) {
        SetSettingsFile(settings);  // the history follows the settings file all the same
        // With an error code is_directory does not throw, so a path that cannot be examined gets
        // the same message as one that is missing.
        std::error_code error;
        if (!std::filesystem::is_directory(*to, error))
            throw platform::Exception("the folder " + *to + " does not exist");
        return TargetItem{"", *to, type.value_or(0), info.value_or("")};
    }
    return SettingsTarget(settings, targetRow);
}

std::optional<TargetItem> SettingsTarget(const std::string& settingsFile, std::optional<int> targetRow)
{
    SetSettingsFile(settingsFile);
    BasketSettings settings;
    settings.Load();
    return LoadedTarget(settings, targetRow);
}

std::optional<TargetItem> LoadedTarget(const BasketSettings& settings, std::optional<int> targetRow)
{
    if (settings.Targets.empty())
        return std::nullopt;
    int row = targetRow ? *targetRow : settings.Options.CurTarget;
    // With three targets, a stored CurTarget of 7 falls back to row 0, but --target 7 raises, so
    // that an explicit choice is not silently replaced by another folder.
    if (row < 0 || row >= static_cast<int>(settings.Targets.size())) {
        if (targetRow)
            throw platform::Exception("there is no target row " + std::to_string(row));
        row = 0;
    }
    return settings.Targets[static_cast<std::size_t>(row)];
}
