#pragma once
// Whether a process is at work: the processor time it and its children used, read from /proc.
// A source that extracts without answering shows it is not done this way while it reads
// through a part of its archive that writes nothing.
#include <chrono>
#include <cstdint>
#include <optional>

class ProcessActivity {
public:
    explicit ProcessActivity(int pid);

    // Whether the process (its threads, its children living or ended) used more than a quarter
    // of a processor since the last call that answered; asked again only after interval has passed,
    // answering as then till then. False once the process is gone.
    bool Busy(std::chrono::milliseconds interval);

private:
    std::optional<std::uint64_t> Ticks() const;

    int pid_;
    std::optional<std::uint64_t> ticks_;
    std::chrono::steady_clock::time_point at_;
    bool busy_ = false;
};
