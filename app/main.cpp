// Program entry: the basket, or one of the commands that run without a window.
#include <cstdio>
#include <cstring>

#include <QCoreApplication>

#include "Common/MtCommon.h"
#include "app/BasketApp.h"
#include "app/cli/CheckUpdateCommand.h"
#include "app/cli/DropCommand.h"
#include "app/cli/PasteCommand.h"
#include "app/cli/ReadClipboardCommand.h"
#include "platform/ProcessExit.h"

namespace {

const char kUsage[] =
    "usage: dropbasket [--settings FILE] [--update-url URL]   start the basket\n"
    "       dropbasket check-update [--update-url URL]        ask the update page for a newer version\n"
    "       dropbasket drop [OPTIONS] [FILE...]               save a drop without a window (drop --help)\n"
    "       dropbasket paste [OPTIONS]                        save the clipboard without a window (paste --help)\n"
    "       dropbasket --version                              print the version\n"
    "       dropbasket --help                                 print this help\n";

}  // namespace

int main(int argc, char** argv)
{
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
    if (argc > 1 && std::strcmp(argv[1], "drop") == 0) {
        if (argc > 2 && std::strcmp(argv[2], "--help") == 0) {
            std::fputs(kDropUsage, stdout);
            return 0;
        }
        return RunDropCommand(argc - 2, argv + 2);
    }
    if (argc > 1 && std::strcmp(argv[1], "paste") == 0) {
        if (argc > 2 && std::strcmp(argv[2], "--help") == 0) {
            std::fputs(kPasteUsage, stdout);
            return 0;
        }
        EndProcess(RunPasteCommand(argc - 2, argv + 2));
    }
    if (argc > 1 && std::strcmp(argv[1], "read-clipboard") == 0)
        EndProcess(RunReadClipboard(argc - 2, argv + 2));
    if (argc > 1 && std::strcmp(argv[1], "check-update") == 0) {
        QCoreApplication app(argc, argv);
        EndProcess(RunCheckUpdate(argc - 2, argv + 2));
    }
    BasketCommandLine options;
    if (ParseBasketCommandLine(argc, argv, options))
        EndProcess(RunBasket(argc, argv, options));
    std::fputs(kUsage, stderr);
    return 2;
}
