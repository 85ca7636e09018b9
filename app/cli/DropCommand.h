#pragma once
// `dropbasket drop [OPTIONS] [FILE...]`: one drop made from the command line and saved by the
// same code as a drop on the basket, without a window.
#include <optional>
#include <string>

#include "settings/TargetItem.h"

extern const char kDropUsage[];

// args are the words after "drop". Prints each saved file's full path on standard output, each
// dropped file not saved and message boxes on standard error. Exit code 0 when everything the
// drop's rules call for was saved, 1 otherwise, 2 for a bad command line, 128 + the signal when
// SIGINT, SIGTERM or SIGHUP cancelled the save (130 for Ctrl-C). On a terminal, a save that takes
// more than a second shows its progress in one line on standard error.
int RunDropCommand(int argc, char** argv);
