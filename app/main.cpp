// Program entry: the basket, or one of the commands that run without a window.
#include <cstdio>
#include <cstring>

#include <QCoreApplication>

#include "Common/MtCommon.h"
#include "app/BasketApp.h"
#include "app/cli/CheckUpdateCommand.h"
#include "app/cli/DropCommand.h"
#include "app/cli/clipboard/PasteCommand.h"
#include "app/cli/clipboard/ReadClipboardCommand.h"
#include "platform/posix/ProcessExit.h"
#include "platform/posix/ProcessUmask.h"

namespace {

const char kUsage[] =
    "usage: dropbasket [--settings FILE] [--update-url URL]   start the basket\n"
    "       dropbasket check-update [--update-url URL]        ask the update page for a newer version\n"
    "       dropbasket drop [OPTIONS] [FILE...]               save a drop without a window (drop --help)\n"
    "       dropbasket paste [OPTIONS]                        save the clipboard without a window (paste --help)\n"
    "       dropbasket --version                              print the version\n"
    "       dropbasket --help                                 print this help\n";

// A command answers "dropbasket NAME --help" with its usage on standard output.
struct Command {
    const char* name;
    const char* usage;
    // Gets the whole command line; the command's own words start at argv[2].
    int (*run)(int& argc, char** argv);
};

const Command kCommands[] = {
    {"drop", kDropUsage, [](int& argc, char** argv) { return RunDropCommand(argc - 2, argv + 2); }},
    {"paste", kPasteUsage, [](int& argc, char** argv) -> int { EndProcess(RunPasteCommand(argc - 2, argv + 2)); }},
    {"check-update", kCheckUpdateUsage,
     [](int& argc, char** argv) -> int {
         QCoreApplication app(argc, argv);
         EndProcess(RunCheckUpdate(argc - 2, argv + 2));
     }},
    // The paste's own reader, started by the program itself; not listed in the usage.
    {"read-clipboard", "usage: dropbasket read-clipboard [--primary]\n",
     [](int& argc, char** argv) -> int { EndProcess(RunReadClipboard(argc - 2, argv + 2)); }},
};

}  // namespace

int main(int argc, char** argv)
{
    // Learnt before any thread starts; nothing changes it afterwards.
    platform::ProcessUmask();
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        TMFileVersion version;
        version.GetVersionFromFile("/proc/self/exe");
        std::printf("dropbasket %d.%d.%d.%d\n", version.Major, version.Minor, version.Release, version.Build);
        return 0;
    }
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
