// The program users run. It links no Qt: it prints the usage and the version itself, saves a drop
// of a text given on the command line itself, and loads the part any other command needs: the
// commands without a display, or the basket with the commands that need one. So a command never
// maps the window system's libraries, and a text drop maps no Qt at all.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/Usage.h"
#include "app/cli/TextDrop.h"
#include "platform/posix/ElfSection.h"
#include "platform/winapi/VersionBlock.h"

namespace {

constexpr std::size_t kMaxVersionBlock = 0xFFFF;

// The version in the executable's own version block; a block that cannot be read gives
// 0.0.0.0, or 0.0.0.1 for an executable that exists.
void PrintVersion()
{
    const char exe[] = "/proc/self/exe";
    struct stat st {};
    std::uint32_t ms = 0, ls = ::stat(exe, &st) == 0 ? 1 : 0;
    if (const auto section = platform::ReadElfSection(exe, platform::kVersionSection, kMaxVersionBlock)) {
        const auto root = platform::DecodeVersionBlock(*section);
        VS_FIXEDFILEINFO fixed;
        if (root && !root->text && root->value.size() >= sizeof fixed) {
            std::memcpy(&fixed, root->value.data(), sizeof fixed);
            ms = fixed.dwFileVersionMS;
            ls = fixed.dwFileVersionLS;
        }
    }
    std::printf("dropbasket %u.%u.%u.%u\n", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

// The commands the window part runs; every other word is a command without a display, and a
// command line of options alone starts the basket.
bool NeedsDisplay(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return true;
    return std::strcmp(argv[1], "read-clipboard") == 0 ||  // the paste's reader
           std::strcmp(argv[1], "open-url") == 0;         // its refusal is told in a box
}

// Beside the executable in the build tree; in DROPBASKET_MODULE_DIR, relative to it, when installed.
std::string ModulePath(const char* name)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    for (const std::filesystem::path& candidate : {folder / name, folder / DROPBASKET_MODULE_DIR / name})
        if (std::filesystem::exists(candidate, ec))
            return candidate.string();
    return (folder / name).string();
}

// The commands' module keeps the history: loaded only when a text drop left its pending log full.
void TakeInHistoryThroughTheCommands(const std::string& historyFile)
{
    void* module = ::dlopen(ModulePath("dropbasket-commands.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
    using Entry = void (*)(const char*);
    const auto entry = module ? reinterpret_cast<Entry>(::dlsym(module, "DropbasketTakeInDrops")) : nullptr;
    if (entry)
        entry(historyFile.c_str());
    else
        std::fprintf(stderr, "dropbasket: %s\n", ::dlerror());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        PrintVersion();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "drop") == 0)
        if (const std::optional<int> status = RunTextDrop(argc - 2, argv + 2, TakeInHistoryThroughTheCommands))
            return *status;
    const bool display = NeedsDisplay(argc, argv);
    const std::string path = ModulePath(display ? "dropbasket-window.so" : "dropbasket-commands.so");
    void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "dropbasket: %s\n", ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char**);
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, display ? "DropbasketWindowMain" : "DropbasketCommandsMain"));
    if (!entry) {
        std::fprintf(stderr, "dropbasket: %s\n", ::dlerror());
        return 1;
    }
    return entry(argc, argv);
}
