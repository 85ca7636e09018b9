#pragma once
// The command line's second half of a drop: the gathered drop saved by the worker queue while
// the calling thread shows a one-line progress display on a terminal and turns SIGINT, SIGTERM
// and SIGHUP into a cancel, so no partial file is left behind.
#include <functional>
#include <string>

#include "app/saving/DropQueue.h"

struct CommandLineSaveResult {
    DropOutcome outcome;
    int signal = 0;  // the signal that cancelled the save; 0 for none
};

// onFileSaved runs for each file written, with the progress line out of its way.
CommandLineSaveResult SaveFromCommandLine(DropSnapshot drop, const std::function<void(const std::string&)>& onFileSaved);
