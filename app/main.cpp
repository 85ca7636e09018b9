// Program entry: the basket, or one of the commands that run without a window.
#include <cstdio>
#include <cstring>

#include "Common/MtCommon.h"

namespace {

const char kUsage[] =
    "usage: dropbasket [--settings FILE] [--update-url URL]   start the basket\n"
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
    std::fputs(kUsage, stderr);
    return 2;
}
