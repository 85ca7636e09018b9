// The drop history's cost to the commands, with 10,000 drops in it: `recent -n 20` against the
// sqlite3 command's own query of the same rows (with the program's bare start beside it), and a command-line text drop with the history
// against the same drop with the history switched off. Prints the medians and their ratios, and
// what the next `recent` pays to take in the drops the text drops left pending.
//
// history_bench --binary build/app/dropbasket [--other PATH] [--runs N]
//   --other  another build's dropbasket, measured in the same turns, for a before and after
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/history/DropHistory.h"
#include "ChildProcess.h"
#include "HistoryFill.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The same rows `recent -n 20` prints: the newest 20 drops' paths with their time and target.
const char kSameRowsQuery[] =
    "SELECT d.time_ms, d.target, p.path FROM drops d JOIN paths p ON p.drop_id = d.id "
    "WHERE d.id >= (SELECT id FROM drops ORDER BY id DESC LIMIT 1 OFFSET 19) ORDER BY d.id DESC, p.seq;";

double Milliseconds(const std::vector<std::string>& argv)
{
    const auto start = Clock::now();
    if (RunToEnd(argv) != 0) {
        std::fprintf(stderr, "history_bench: %s failed\n", argv.front().c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteSettings(const fs::path& file, const fs::path& folder, bool kept)
{
    std::ofstream(file, std::ios::binary) << "[Targets]\nTarget_0=Notes\n[Target_0]\nPath=" << folder.string()
                                          << "\nType=0\n[Basket]\nKeepHistory=" << (kept ? 1 : 0) << "\n";
}

// One program's own folder, settings and history of 10,000 drops, and its timings.
struct Side {
    std::string label;
    std::string binary;
    fs::path dir;
    std::vector<double> recent{}, query{}, start{}, kept{}, notKept{};
    std::uintmax_t pendingBytes = 0;
    double takingIn = 0;

    fs::path On() const { return dir / "on.ini"; }
    fs::path Off() const { return dir / "off.ini"; }
    std::string History() const { return (dir / "on.history.sqlite3").string(); }
};

bool Fill(Side& side)
{
    fs::create_directories(side.dir / "notes");
    WriteSettings(side.On(), side.dir / "notes", true);
    WriteSettings(side.Off(), side.dir / "notes", false);
    return FillHistory(side.History(), (side.dir / "notes").string(), DropHistory::kKeptDrops);
}

void Print(const Side& side, int runs)
{
    std::printf("%s:\n", side.label.c_str());
    std::printf("  recent -n 20 (10,000 drops): %.2f ms; sqlite3's query of the same rows: %.2f ms; ratio %.2f\n",
                Median(side.recent), Median(side.query), Median(side.recent) / Median(side.query));
    std::printf("  (the program's own start, --version: %.2f ms, so recent's work is %.2f ms)\n", Median(side.start),
                Median(side.recent) - Median(side.start));
    std::printf("  text drop with the history: %.2f ms; with it off: %.2f ms; ratio %.3f\n", Median(side.kept),
                Median(side.notKept), Median(side.kept) / Median(side.notKept));
    std::error_code ec;
    const auto log = fs::file_size(side.History() + "-wal", ec);
    std::printf("  the history's log after %d more drops: %llu bytes\n", runs,
                static_cast<unsigned long long>(ec ? 0 : log));
    if (side.pendingBytes)
        std::printf("  the next recent -n 20, taking in the %d drops pending (%llu bytes): %.2f ms, %.2f x its median\n",
                    runs, static_cast<unsigned long long>(side.pendingBytes), side.takingIn,
                    side.takingIn / Median(side.recent));
}

}  // namespace

int main(int argc, char** argv)
{
    std::string binary, other;
    int runs = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--binary") == 0)
            binary = argv[i + 1];
        else if (std::strcmp(argv[i], "--other") == 0)
            other = argv[i + 1];
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (binary.empty()) {
        std::fputs("usage: history_bench --binary DROPBASKET [--other DROPBASKET] [--runs N]\n", stderr);
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("history_bench." + std::to_string(::getpid()));
    std::vector<Side> sides{{"dropbasket", binary, dir / "this", {}, {}, {}, {}, {}}};
    if (!other.empty())
        sides.push_back({"other", other, dir / "other", {}, {}, {}, {}, {}});
    for (Side& side : sides)
        if (!Fill(side))
            return 1;

    for (int i = 0; i < runs; ++i)
        for (Side& side : sides) {
            side.recent.push_back(Milliseconds({side.binary, "recent", "--settings", side.On().string(), "-n", "20"}));
            side.query.push_back(Milliseconds({"sqlite3", "-readonly", side.History(), kSameRowsQuery}));
            side.start.push_back(Milliseconds({side.binary, "--version"}));
        }
    for (int i = 0; i < runs; ++i)
        for (Side& side : sides) {
            side.kept.push_back(Milliseconds({side.binary, "drop", "--settings", side.On().string(), "--text", "bench drop"}));
            side.notKept.push_back(
                Milliseconds({side.binary, "drop", "--settings", side.Off().string(), "--text", "bench drop"}));
        }
    for (Side& side : sides) {
        std::error_code ec;
        side.pendingBytes = fs::file_size(side.History() + ".pending", ec);
        if (ec)
            side.pendingBytes = 0;
        side.takingIn = Milliseconds({side.binary, "recent", "--settings", side.On().string(), "-n", "20"});
    }
    for (const Side& side : sides)
        Print(side, runs);
    std::printf("(medians of %d runs each, taking turns)\n", runs);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
