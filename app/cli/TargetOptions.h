#pragma once
// The options of `dropbasket drop` and `dropbasket paste` that choose where a drop is saved.
#include <optional>
#include <string>

#include "settings/BasketSettings.h"
#include "settings/TargetItem.h"

// A command line that cannot be followed; the command prints it with its usage.
struct UsageError {
    std::string what;
};

struct TargetOptions {
    std::string settings;
    std::optional<int> targetRow;
    std::optional<std::string> to;
    std::optional<int> type;
    std::optional<std::string> info;

    // Whether arg names one of these options.
    static bool Names(const std::string& arg);
    // Takes arg with its value when arg is one of these options. Raises UsageError for a bad value.
    bool Take(const std::string& arg, const std::string& value);
    // Raises UsageError when the options given do not go together.
    void Check() const;
    // The folder of --to, or the settings' target (SettingsTarget); nothing when there is none.
    std::optional<TargetItem> Target() const;
    // Target(), with the "no target" box when there is none.
    std::optional<TargetItem> TargetOrNoTargetBox() const;
};

// The settings' current target, or row N; the first target when the current one names no row.
// Nothing when the settings list no target; raises platform::Exception for a row that is not there.
std::optional<TargetItem> SettingsTarget(const std::string& settingsFile, std::optional<int> targetRow);
// The same from settings already read.
std::optional<TargetItem> LoadedTarget(const BasketSettings& settings, std::optional<int> targetRow);
