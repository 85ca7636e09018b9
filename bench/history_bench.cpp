// The drop history's cost to the commands, with 10,000 drops in it: `recent -n 20` against the
// sqlite3 command's own query of the same rows (with the program's bare start beside it), and a command-line text drop with the history
// against the same drop with the history switched off. Prints the medians and their ratios.
//
// history_bench --binary build/app/dropbasket [--runs N]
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

}  // namespace

int main(int argc, char** argv)
{
    std::string binary;
    int runs = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--binary") == 0)
            binary = argv[i + 1];
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (binary.empty()) {
        std::fputs("usage: history_bench --binary DROPBASKET [--runs N]\n", stderr);
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("history_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "notes");
    const fs::path on = dir / "on.ini", off = dir / "off.ini";
    WriteSettings(on, dir / "notes", true);
    WriteSettings(off, dir / "notes", false);

    {
        DropHistory history((dir / "on.history.sqlite3").string());
        for (int i = 0; i < DropHistory::kKeptDrops; ++i) {
            DropRecord drop{0, NowMs(), "Notes", (dir / "notes").string(),
                            {SavedPath{(dir / "notes" / ("drop " + std::to_string(i) + ".txt")).string(), 10, 0}},
                            i % 2 ? "https://example.org/" + std::to_string(i) : "", "", false};
            if (!history.Add(drop)) {
                std::fprintf(stderr, "history_bench: %s\n", history.Error().c_str());
                return 1;
            }
        }
    }
    const std::string historyFile = (dir / "on.history.sqlite3").string();

    std::vector<double> recent, query, start;
    for (int i = 0; i < runs; ++i) {
        recent.push_back(Milliseconds({binary, "recent", "--settings", on.string(), "-n", "20"}));
        query.push_back(Milliseconds({"sqlite3", "-readonly", historyFile, kSameRowsQuery}));
        start.push_back(Milliseconds({binary, "--version"}));
    }
    std::vector<double> kept, notKept;
    for (int i = 0; i < runs; ++i) {
        kept.push_back(Milliseconds({binary, "drop", "--settings", on.string(), "--text", "bench drop"}));
        notKept.push_back(Milliseconds({binary, "drop", "--settings", off.string(), "--text", "bench drop"}));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::printf("recent -n 20 (10,000 drops): %.2f ms; sqlite3's query of the same rows: %.2f ms; ratio %.2f\n",
                Median(recent), Median(query), Median(recent) / Median(query));
    std::printf("  (the program's own start, --version: %.2f ms, so recent's work is %.2f ms)\n", Median(start),
                Median(recent) - Median(start));
    std::printf("text drop with the history: %.2f ms; with it off: %.2f ms; ratio %.3f\n", Median(kept),
                Median(notKept), Median(kept) / Median(notKept));
    std::printf("(medians of %d runs each, taking turns)\n", runs);
    return 0;
}
