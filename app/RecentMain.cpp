// Entries of `recent` and of taking in the history's pending log, loaded by the launcher
// (app/launcher): a module of its own, because it needs SQLite, which the launcher's text drop
// does without, and no Qt, which the other commands need.
#include <cstdio>
#include <string>

#include "app/cli/CommandTable.h"
#include "app/cli/RecentCommand.h"
#include "app/history/DropHistory.h"

namespace {

const Command kCommands[] = {
    {"recent", kRecentUsage, [](int& argc, char** argv) { return RunRecentCommand(argc - 2, argv + 2); }},
};

}  // namespace

// For the launcher's own text drop, which left the history's pending log full.
extern "C" void DropbasketTakeInDrops(const char* historyFile)
{
    const std::string file = historyFile;
    DropHistory(file, [&file](const std::string& aside) {
        std::fprintf(stderr, "dropbasket: %s\n", SetAsideMessage(file, aside).c_str());
    }).TakeInPending();
}

extern "C" int DropbasketRecentMain(int argc, char** argv)
{
    // The launcher loads this module for "recent" alone.
    return *RunListedCommand(kCommands, argc, argv);
}
