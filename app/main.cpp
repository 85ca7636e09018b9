// Entry of the commands that need no display, loaded by the launcher (app/launcher).
#include <cstdio>
#include <cstring>

#include <QCoreApplication>

#include "app/cli/CommandTable.h"
#include "app/Usage.h"
#include "app/cli/CheckUpdateCommand.h"
#include "app/cli/DropCommand.h"
#include "app/cli/PasteCommand.h"
#include "app/cli/RecentCommand.h"
#include "app/history/DropHistory.h"
#include "platform/posix/ProcessExit.h"
#include "platform/posix/ProcessUmask.h"

namespace {

// A command answers "dropbasket NAME --help" with its usage on standard output.
const Command kCommands[] = {
    {"drop", kDropUsage, [](int& argc, char** argv) { return RunDropCommand(argc - 2, argv + 2); }},
    {"paste", kPasteUsage, [](int& argc, char** argv) -> int { EndProcess(RunPasteCommand(argc - 2, argv + 2)); }},
    {"recent", kRecentUsage, [](int& argc, char** argv) { return RunRecentCommand(argc - 2, argv + 2); }},
    {"check-update", kCheckUpdateUsage,
     [](int& argc, char** argv) -> int {
         QCoreApplication app(argc, argv);
         EndProcess(RunCheckUpdate(argc - 2, argv + 2));
     }},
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

extern "C" int DropbasketCommandsMain(int argc, char** argv)
{
    // Learnt before any thread starts; nothing changes it afterwards.
    platform::ProcessUmask();
    if (const std::optional<int> status = RunListedCommand(kCommands, argc, argv))
        return *status;
    std::fputs(kUsage, stderr);
    return 2;
}
