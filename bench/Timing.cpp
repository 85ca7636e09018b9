/*
 * Repeats a piece of work in an emptied folder and keeps the shortest wall time, and builds the cp
 * command it is measured against.
 */
#include "Timing.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kRuns = 3;

}  // namespace

double BestSeconds(const std::filesystem::path& out, const std::function<void()>& work, const RunHooks& hooks)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        // Clearing comes first, so the last run's output is still in the folder when the call
        // returns.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        ::sync();
        if (hooks.before)
            hooks.before();
        const auto start = Clock::now();
        work();
        // The clock is read before the after hook runs.
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        if (hooks.after)
            hooks.after();
    }
    return best;
}

std::vector<std::string> CpCommand(const std::vector<std::string>& files, const std::filesystem::path& folder)
{
    std::vector<std::string> args{"cp"};
    args.insert(args.end(), files.begin(), files.end());
    args.push_back(folder.string());
    return args;
}
