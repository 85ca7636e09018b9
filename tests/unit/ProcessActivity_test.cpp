/*
 * Checks which processes ProcessActivity calls busy, using real forked processes: those that
 * compute, that read much between sleeps, or whose child computes are busy, while a sleeping or
 * ended one is not. A Worker forks a process into a group of its own and has it do one kind of
 * work forever. The test makes a ProcessActivity from the worker's pid and asks it again at
 * intervals. The worker must exist first, since its pid is what gets watched, and ending it kills
 * the whole group, so a child it forked goes too.
 */
#include "app/saving/ProcessActivity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

enum class Work { Compute, Sleep, ReadALotNowAndThen, ComputeInAChild };

// Does not return, so the cases need no break, and a forked process that enters it cannot run on
// into the tests.
void DoForever(Work work)
{
    switch (work) {
    case Work::Compute:
        // The atomic step counts as an effect, so the compiler may not drop the endless loop.
        for (std::atomic<unsigned long> i = 0;; i.fetch_add(1, std::memory_order_relaxed)) {
        }
    case Work::Sleep:
        for (;;)
            ::pause();
    case Work::ReadALotNowAndThen: {
        // 4 << 20 is 4194304 bytes a read, followed by a sleep of 100 ms: much data but little
        // processor time.
        std::vector<char> buffer(4 << 20);
        const int zero = ::open("/dev/zero", O_RDONLY);
        for (;;) {
            ::read(zero, buffer.data(), buffer.size());
            ::usleep(100000);
        }
    }
    case Work::ComputeInAChild:
        // The parent only sleeps, so whatever activity is seen must be the child's.
        if (::fork() == 0)
            DoForever(Work::Compute);
        DoForever(Work::Sleep);
    }
}

// A process doing the work until the test ends, with its children.
class Worker {
public:
    explicit Worker(Work work) : pid_(::fork())
    {
        // Parent and child both set the group, as either may run first. The child does so before
        // its work, so a process it forks later is in the group as well.
        if (pid_ == 0) {
            ::setpgid(0, 0);
            DoForever(work);
        }
        ::setpgid(pid_, pid_);
    }
    ~Worker() { End(); }
    void End()
    {
        // Covers a failed fork and a second call, such as the destructor's after a test has
        // already ended the worker.
        if (pid_ <= 0)
            return;
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int Pid() const { return pid_; }

private:
    pid_t pid_;
};

// Looks over a second: busy at each look, or at none.
std::vector<bool> Looks(ProcessActivity& activity)
{
    std::vector<bool> looks;
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(250ms);
        looks.push_back(activity.Busy(200ms));
    }
    return looks;
}

struct WorkCase {
    const char* name;
    Work work;
    bool busy;
};

class AProcess : public ::testing::TestWithParam<WorkCase> {};

TEST_P(AProcess, IsBusyOnlyWhileAtWork)
{
    Worker worker(GetParam().work);
    ProcessActivity activity(worker.Pid());
    EXPECT_EQ(Looks(activity), std::vector<bool>(4, GetParam().busy));
}

INSTANTIATE_TEST_SUITE_P(Works, AProcess,
                         ::testing::Values(WorkCase{"Computing", Work::Compute, true},
                                           WorkCase{"Sleeping", Work::Sleep, false},
                                           WorkCase{"ReadingALotNowAndThen", Work::ReadALotNowAndThen, true},
                                           WorkCase{"WithAChildComputing", Work::ComputeInAChild, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The process works for a while before it is killed and reaped, so work done before its end must
// not count as being busy now.
TEST(ProcessActivity, AProcessGoneIsNotBusy)
{
    Worker worker(Work::Compute);
    ProcessActivity activity(worker.Pid());
    std::this_thread::sleep_for(250ms);
    worker.End();
    EXPECT_FALSE(activity.Busy(200ms));
}

}  // namespace
