#pragma once
// Whether a process is at work: the processor time it and its children used, and what they read
// and wrote, from /proc.
// A source that extracts without answering shows it is not done this way while it reads
// through a part of its archive that writes nothing.
#include <chrono>
#include <cstdint>
#include <optional>

class ProcessActivity {
public:
    explicit ProcessActivity(int pid);

    // Whether the process (its threads, its children living or ended) used more than a quarter
    // of a processor, or read or wrote more than a MiB, since the last call that looked; it looks
    // again only once interval has passed, answering as last time till then. False once the
    // process is gone.
    bool Busy(std::chrono::milliseconds interval);

private:
    struct Use {
        std::uint64_t ticks = 0;  // processor time
        std::uint64_t io = 0;     // bytes read and written
    };
    std::optional<Use> Now() const;

    int pid_;
    std::optional<Use> use_;
    std::chrono::steady_clock::time_point at_;
    bool busy_ = false;
};
