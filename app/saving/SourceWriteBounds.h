#pragma once
// How far a program that writes a drop's files itself may go before the drop is cancelled: how
// much it writes, how little free space it leaves on the target's file system, and how long it
// keeps the drop waiting without writing. A member of 20 GiB takes minutes, so the time counts
// from the last write, never from the drop.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct SourceWriteLimits {
    // The free space the target's file system keeps: a drop that would leave less is cancelled.
    std::uint64_t freeReserve = 64ull << 20;
    // At most this share of the space free at the drop is written, when maxBytes is 0.
    double shareOfFree = 0.9;
    std::uint64_t maxBytes = 0;
    // Without a write (a held file, a source at work writing nothing, one that never answers).
    std::chrono::milliseconds stalled{120000};
};

class SourceWriteBounds {
public:
    using Clock = std::chrono::steady_clock;

    // folderFd: the staging folder, whose file system's free space is measured now and at each look.
    SourceWriteBounds(int folderFd, SourceWriteLimits limits);

    // Why the drop must end, naming program, or nothing: moved is what the drop has moved into
    // the target folder so far, staged what its staging folder holds, lastWrite when the source
    // last wrote. What stands in the target folder is not taken back: the free space counts only
    // while something is staged.
    std::optional<std::string> Passed(const std::string& program, std::uint64_t moved, std::uint64_t staged,
                                      Clock::time_point lastWrite, Clock::time_point now) const;

    std::uint64_t SizeLimit() const { return sizeLimit_; }

private:
    int folderFd_;
    SourceWriteLimits limits_;
    std::uint64_t sizeLimit_;
};
