#pragma once
// Timing a step of the drop benchmarks against the same work done by cp.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Called untimed around each run of a timed step.
struct RunHooks {
    std::function<void()> before;
    std::function<void()> after;
};

// Best of three runs of work, each into a fresh, empty output folder with the disk synced first.
double BestSeconds(const std::filesystem::path& out, const std::function<void()>& work, const RunHooks& hooks = {});

// The command line `cp FILES... FOLDER`, the yardstick of the file copies.
std::vector<std::string> CpCommand(const std::vector<std::string>& files, const std::filesystem::path& folder);
