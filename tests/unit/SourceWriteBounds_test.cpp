// When a program writing a drop itself has gone too far: bytes, free space, time without a write.
#include "app/saving/SourceWriteBounds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = SourceWriteBounds::Clock;

struct BoundCase {
    const char* name;
    SourceWriteLimits limits;
    std::uint64_t moved, staged;
    std::chrono::milliseconds sinceLastWrite;
    const char* why;  // nullptr: within bounds
};

class Bounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(Bounds, AreToldNamingTheProgram)
{
    TempFolder folder;
    const int fd = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const SourceWriteBounds bounds(fd, GetParam().limits);
    const Clock::time_point now = Clock::now();
    const std::optional<std::string> why = bounds.Passed("Xarchiver", GetParam().moved, GetParam().staged, now - GetParam().sinceLastWrite, now);
    if (GetParam().why)
        EXPECT_EQ(why, std::optional<std::string>(GetParam().why));
    else
        EXPECT_EQ(why, std::nullopt);
    ::close(fd);
}

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kMore = 1ull << 62;  // more than any disk here has free

INSTANTIATE_TEST_SUITE_P(
    Cases, Bounds,
    ::testing::Values(
        BoundCase{"Within", {.maxBytes = 8 * kMiB}, 3 * kMiB, 5 * kMiB, 0ms, nullptr},
        // What was moved out counts too.
        BoundCase{"PastTheSize", {.maxBytes = 8 * kMiB}, 3 * kMiB, 5 * kMiB + 1, 0ms,
                  "Xarchiver wrote more than 8.0 MB, the limit for this drop; it was cancelled"},
        BoundCase{"LessThanTheReserveLeft", {.freeReserve = kMore}, 0, 1, 0ms,
                  "Xarchiver would leave less than 4194304.0 TB free on the target's disk; the drop was cancelled"},
        // A member that filled the disk and stands in the target folder is not taken back.
        BoundCase{"NothingStagedOnAFullDisk", {.freeReserve = kMore}, kMiB, 0, 0ms, nullptr},
        BoundCase{"WaitingWithoutAWrite", {.stalled = 2000ms}, 0, 0, 2500ms,
                  "Xarchiver kept the drop waiting for 2.5 s without writing; it was cancelled"},
        BoundCase{"LastWriteLately", {.stalled = 2000ms}, 0, 0, 1900ms, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A share of the space free at the drop; written up to it is within bounds.
TEST(SourceWriteBounds, BoundsTheSizeByTheSpaceFreeAtTheDrop)
{
    TempFolder folder;
    const int fd = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const SourceWriteBounds half(fd, {.freeReserve = 0, .shareOfFree = 0.5});
    const SourceWriteBounds most(fd, {.freeReserve = 0, .shareOfFree = 0.9});
    EXPECT_GT(half.SizeLimit(), 0u);
    EXPECT_NEAR(static_cast<double>(most.SizeLimit()) / static_cast<double>(half.SizeLimit()), 1.8, 0.05);
    const Clock::time_point now = Clock::now();
    EXPECT_EQ(half.Passed("p", 0, half.SizeLimit(), now, now), std::nullopt);
    EXPECT_NE(half.Passed("p", 0, half.SizeLimit() + 1, now, now), std::nullopt);
    ::close(fd);
}

}  // namespace
