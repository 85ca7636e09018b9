#pragma once
// A helper child run in a process group of its own, its standard output collected whole while
// the caller waits. In its own group a Ctrl-C the terminal sends reaches the caller alone, which
// then ends the child itself; standard error is the caller's.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct GroupChildEnd {
    enum class How {
        Exited,      // exitCode holds its status
        Signalled,   // a signal ended it
        TimedOut,    // it was killed once patience ran out
        Cancelled,   // it was killed once cancelled() turned true
        NotStarted,
    };
    How how = How::NotStarted;
    int exitCode = 0;
    std::string output;  // what it wrote to standard output until it ended or was killed
};

// Runs argv (argv[0] the program's path) and waits until it ends, patience has run out or
// cancelled() turns true (asked at least every 50 ms); a child not ended by itself is killed
// and waited for, so none is left behind.
GroupChildEnd RunGroupChild(const std::vector<std::string>& argv, std::chrono::milliseconds patience,
                            const std::function<bool()>& cancelled);

}  // namespace platform
