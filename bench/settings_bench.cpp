// Saving the settings of 20 targets: the writes of one save (erase the target sections, then
// 4 keys a target and 5 options) with every write replacing the file, against the same writes
// gathered in one batch that replaces it once. Prints both times and their ratio.
//
// settings_bench [--dir FOLDER] [--targets N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/winapi/IniFile.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;

void Save(platform::IniFile& ini, int targets)
{
    for (const std::string& section : ini.ReadSection("Targets"))
        ini.EraseSection(section);
    ini.EraseSection("Targets");
    for (int i = 0; i < targets; ++i) {
        const std::string key = "Target_" + std::to_string(i);
        ini.WriteString("Targets", key, "Target " + std::to_string(i));
        ini.WriteString(key, "Path", "/home/user/Documents/target/" + std::to_string(i));
        ini.WriteString(key, "Info", "TU");
        ini.WriteInteger(key, "Type", i % 2);
    }
    ini.WriteString("Basket", "Opacity", "192");
    ini.WriteBool("Basket", "NoTaskBar", true);
    ini.WriteInteger("State", "PosLeft", 200);
    ini.WriteInteger("State", "PosTop", 100);
    ini.WriteInteger("State", "CurTarget", 0);
}

// Best of kRuns, in milliseconds.
double Time(const fs::path& file, int targets, bool batched)
{
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        platform::IniFile ini(file.string());
        const auto start = Clock::now();
        if (batched) {
            platform::IniFile::Batch batch(ini);
            Save(ini, targets);
            batch.Commit();
        } else {
            Save(ini, targets);
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path dir = fs::temp_directory_path();
    int targets = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--targets") == 0)
            targets = std::atoi(argv[i + 1]);
    }
    const fs::path folder = dir / ("settings_bench." + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "dropbasket.ini";

    const double perWrite = Time(file, targets, false);
    const double batched = Time(file, targets, true);
    std::printf("save of %d targets, a replace per write: %9.2f ms\n", targets, perWrite);
    std::printf("save of %d targets, one batch:           %9.2f ms\n", targets, batched);
    std::printf("ratio per-write / batch:                 %9.1f\n", perWrite / batched);
    fs::remove_all(folder);
}
