// Entry of `recent`, loaded by the launcher (app/launcher): a module of its own, because it needs
// SQLite, which the launcher's text drop does without, and no Qt, which the other commands need.
#include "app/cli/CommandTable.h"
#include "app/cli/RecentCommand.h"

namespace {

const Command kCommands[] = {
    {"recent", kRecentUsage, [](int& argc, char** argv) { return RunRecentCommand(argc - 2, argv + 2); }},
};

}  // namespace

extern "C" int DropbasketRecentMain(int argc, char** argv)
{
    // The launcher loads this module for "recent" alone.
    return *RunListedCommand(kCommands, argc, argv);
}
