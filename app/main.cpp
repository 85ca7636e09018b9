// Entry of the commands that need no display, loaded by the launcher (app/launcher).
#include <cstdio>
#include <cstring>

#include <QCoreApplication>

#include "app/Usage.h"
#include "app/cli/CheckUpdateCommand.h"
#include "app/cli/DropCommand.h"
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
    {"drop", kDropUsage, [](int& argc, char** argv) { return RunDropCommand(argc - 2, argv + 2); }},
    {"check-update", kCheckUpdateUsage,
     [](int& argc, char** argv) -> int {
         QCoreApplication app(argc, argv);
         EndProcess(RunCheckUpdate(argc - 2, argv + 2));
     }},
};

}  // namespace

extern "C" int DropbasketCommandsMain(int argc, char** argv)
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
    std::fputs(kUsage, stderr);
    return 2;
}
