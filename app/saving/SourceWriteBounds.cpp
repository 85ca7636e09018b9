/*
 * Decides whether a program that writes a drop's files itself has gone too far. The size limit is
 * settled once, at construction; Passed then compares the caller's counts with it, measures the
 * free space anew while something is staged, and looks at the time since the last write. The first
 * bound broken gives the message. The folder descriptor is borrowed and must stay open while
 * checks are made.
 */
#include "app/saving/SourceWriteBounds.h"

#include <sys/statvfs.h>

#include <limits>

#include "app/saving/SaveProgress.h"

namespace {

// What an unprivileged program may still write there; nothing when it cannot be told.
std::optional<std::uint64_t> FreeSpace(int folderFd)
{
    struct statvfs st;
    if (::fstatvfs(folderFd, &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string Seconds(std::chrono::milliseconds time)
{
    // Cut to tenths, not rounded, and a zero tenth is left out: 1950 ms gives 19 tenths and "1.9
    // s", 120000 ms gives "120 s".
    const auto tenths = time.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace

SourceWriteBounds::SourceWriteBounds(int folderFd, SourceWriteLimits limits) : folderFd_(folderFd), limits_(limits)
{
    if (limits_.maxBytes) {
        sizeLimit_ = limits_.maxBytes;
    } else {
        const std::optional<std::uint64_t> free = FreeSpace(folderFd_);
        // With the free space unknown the limit is the largest number, so the size test never
        // trips.
        sizeLimit_ = free ? static_cast<std::uint64_t>(static_cast<double>(*free) * limits_.shareOfFree)
                          : std::numeric_limits<std::uint64_t>::max();
    }
}

std::optional<std::string> SourceWriteBounds::Passed(const std::string& program, std::uint64_t moved,
                                                     std::uint64_t staged, Clock::time_point lastWrite,
                                                     Clock::time_point now) const
{
    if (moved + staged > sizeLimit_)
        return program + " wrote more than " + ByteSizeText(sizeLimit_) + ", the limit for this drop; it was cancelled";
    if (staged > 0) {
        const std::optional<std::uint64_t> free = FreeSpace(folderFd_);
        if (free && *free < limits_.freeReserve)
            return program + " would leave less than " + ByteSizeText(limits_.freeReserve) +
                   " free on the target's disk; the drop was cancelled";
    }
    if (now - lastWrite >= limits_.stalled)
        return program + " kept the drop waiting for " +
               Seconds(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastWrite)) +
               " without writing; it was cancelled";
    return std::nullopt;
}
