// Entry of the basket and of the commands that need a display (open-url, the paste's reader),
// loaded by the launcher (app/launcher).
#include <cstdio>
#include <cstring>

#include "app/cli/CommandTable.h"
#include "app/BasketApp.h"
#include "app/InterfaceLanguage.h"
#include "app/Usage.h"
#include "app/cli/desktop/OpenUrlCommand.h"
#include "app/cli/clipboard/ReadClipboardCommand.h"
#include "platform/posix/ProcessExit.h"
#include "platform/posix/ProcessUmask.h"

namespace {

// A command answers "dropbasket NAME --help" with its usage on standard output.
const Command kCommands[] = {
    {"open-url", kOpenUrlUsage,
     [](int& argc, char** argv) { return RunOpenUrl(argc, argv, [] { InstallInterfaceLanguage(); }); }},
    // The paste's own reader, started by the program itself; not listed in the usage.
    {"read-clipboard", "usage: dropbasket read-clipboard [--primary] [--blocks] [--picture-word WORD]\n",
     [](int& argc, char** argv) -> int { EndProcess(RunReadClipboard(argc - 2, argv + 2)); }},
};

}  // namespace

extern "C" int DropbasketWindowMain(int argc, char** argv)
{
    // Learnt before any thread starts; nothing changes it afterwards.
    platform::ProcessUmask();
    if (const std::optional<int> status = RunListedCommand(kCommands, argc, argv))
        return *status;
    BasketCommandLine options;
    if (ParseBasketCommandLine(argc, argv, options))
        EndProcess(RunBasket(argc, argv, options));
    std::fputs(kUsage, stderr);
    return 2;
}
