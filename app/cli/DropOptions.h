#pragma once
// The command line of `dropbasket drop`: where to save and what is dropped.
#include <optional>
#include <string>
#include <vector>

#include "app/cli/TargetOptions.h"

struct DropOptions : TargetOptions {
    std::optional<std::string> text;
    std::optional<std::string> textFile;
    std::optional<std::string> url;
    std::optional<std::string> htmlFile;
    std::optional<std::string> htmlFormatFile;
    std::vector<std::string> files;
};

// args are the words after "drop". Raises UsageError for a command line that cannot be followed.
DropOptions ParseDropOptions(int argc, char** argv);
