// Entry of the basket and of the commands that need a display, loaded by the launcher (app/launcher).
#include <cstdio>
#include <cstring>

#include "app/BasketApp.h"
#include "app/Usage.h"
#include "app/cli/clipboard/PasteCommand.h"
#include "app/cli/clipboard/ReadClipboardCommand.h"
#include "platform/posix/ProcessExit.h"
#include "platform/posix/ProcessUmask.h"

namespace {

// A command answers "dropbasket NAME --help" with its usage on standard output.
struct Command {
    const char* name;
    const char* usage;
    // Gets the whole command line; the command's own words start at argv[2].
    int (*run)(int& argc, char** argv);
};

const Command kCommands[] = {
    {"paste", kPasteUsage, [](int& argc, char** argv) -> int { EndProcess(RunPasteCommand(argc - 2, argv + 2)); }},
    // The paste's own reader, started by the program itself; not listed in the usage.
    {"read-clipboard", "usage: dropbasket read-clipboard [--primary]\n",
     [](int& argc, char** argv) -> int { EndProcess(RunReadClipboard(argc - 2, argv + 2)); }},
};

}  // namespace

extern "C" int DropbasketWindowMain(int argc, char** argv)
{
    // Learnt before any thread starts; nothing changes it afterwards.
    platform::ProcessUmask();
    for (const Command& command : kCommands) {
        if (argc < 2 || std::strcmp(argv[1], command.name) != 0)
            continue;
        if (argc > 2 && std::strcmp(argv[2], "--help") == 0) {
            std::fputs(command.usage, stdout);
            return 0;
        }
        return command.run(argc, argv);
    }
    BasketCommandLine options;
    if (ParseBasketCommandLine(argc, argv, options))
        EndProcess(RunBasket(argc, argv, options));
    std::fputs(kUsage, stderr);
    return 2;
}
