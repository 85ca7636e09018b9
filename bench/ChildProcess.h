#pragma once
// Commands the benchmarks time, run as child processes.
#include <string>
#include <vector>

// Runs argv (looked up in PATH) to its end with its standard output discarded. Returns its exit
// code, -1 when it did not exit; its peak resident memory in MiB goes to peakMb when given.
int RunToEnd(const std::vector<std::string>& argv, double* peakMb = nullptr);
