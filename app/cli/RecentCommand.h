#pragma once
// `dropbasket recent [--settings FILE] [-n N] [--json]`: the drops the history holds, newest first.
#include <cstdint>
#include <string>

#include "app/history/DropRecord.h"

extern const char kRecentUsage[];

// args are the words after "recent". Exit code 0, 1 when the history cannot be read, 2 for a bad
// command line.
int RunRecentCommand(int argc, char** argv);

// ISO 8601 with the local offset, to the second: "2026-12-31T14:03:05+01:00".
std::string IsoLocalTime(std::int64_t timeMs);
// The plain lines of a drop: TIME, TAB, TARGET (its folder when it has no name), TAB, PATH, one a path.
// Paths are printed for fd, as `drop` prints them.
std::string PlainLines(const DropRecord& drop, int fd);
// One JSON object on one line.
std::string JsonLine(const DropRecord& drop);
