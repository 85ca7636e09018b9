// A helper child in its own process group: its output whole, how it ended, and that a child
// stopped by patience or a cancel is gone afterwards.
#include "platform/posix/GroupChild.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

namespace {

using How = platform::GroupChildEnd::How;
using namespace std::chrono_literals;

// The 20 s default is a ceiling for scripts that end by themselves; only the stop cases shorten it
// or pass a callback.
platform::GroupChildEnd Shell(const std::string& script, std::chrono::milliseconds patience = 20s,
                              const std::function<bool()>& cancelled = {})
{
    return platform::RunGroupChild({"/bin/sh", "-c", script}, patience, cancelled);
}

struct EndCase {
    const char* name;
    const char* script;
    How how;
    // Also 0 when a signal ended the child, so it means something only beside How::Exited.
    int exitCode;
    std::string output;
};

class GroupChildEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(GroupChildEnds, TellsHowAndWhatItWrote)
{
    const EndCase& c = GetParam();
    const platform::GroupChildEnd end = Shell(c.script);
    EXPECT_EQ(end.how, c.how);
    EXPECT_EQ(end.exitCode, c.exitCode);
    EXPECT_EQ(end.output, c.output);
}

// printf turns \000 into a zero byte, so the output must be kept by length, 3 bytes here. The
// pause between x and y leaves the pipe silent but open, which must not pass for the end. The last
// script kills its own shell, and what it wrote before must still arrive.
INSTANTIATE_TEST_SUITE_P(Cases, GroupChildEnds,
    ::testing::Values(
        EndCase{"ExitCodeAndBytes", "printf 'a\\000b'; exit 7", How::Exited, 7, std::string("a\0b", 3)},
        EndCase{"NothingWritten", "exit 0", How::Exited, 0, ""},
        EndCase{"WritesAfterClosingNothing", "printf x; sleep 0.2; printf y", How::Exited, 0, "xy"},
        EndCase{"Signalled", "printf before; kill -KILL $$", How::Signalled, 0, "before"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GroupChild, TakesMoreThanAPipeHolds)
{
    // A reader that waited for the end before reading would hold the child on a full pipe.
    const platform::GroupChildEnd end = Shell("head -c 3000000 /dev/zero | tr '\\0' z", 20s);
    ASSERT_EQ(end.how, How::Exited);
    EXPECT_EQ(end.output, std::string(3000000, 'z'));
}

TEST(GroupChild, RunsInAProcessGroupOfItsOwn)
{
    // Field 5 of a process's stat file is its group, and a group's leader has the same number as
    // the group. Cutting at spaces works because the program name in field 2, sh, has none.
    const platform::GroupChildEnd end = Shell("echo $$ $(cut -d' ' -f5 /proc/$$/stat)");
    ASSERT_EQ(end.how, How::Exited);
    std::istringstream words(end.output);
    pid_t pid = 0, group = 0;
    words >> pid >> group;
    EXPECT_GT(pid, 0);
    EXPECT_EQ(group, pid);
    EXPECT_NE(group, ::getpgrp());
}

TEST(GroupChild, AProgramThatCannotStartIsNotStarted)
{
    EXPECT_EQ(platform::RunGroupChild({"/nonexistent/program"}, 5s, {}).how, How::NotStarted);
    EXPECT_EQ(platform::RunGroupChild({}, 5s, {}).how, How::NotStarted);
}

// Signal 0 is not delivered and only tests whether the pid exists. A killed child nobody waited
// for would still exist as a zombie, so ESRCH proves the wait too. stoi stops at the newline echo
// adds.
bool Gone(const std::string& pidLine)
{
    const pid_t pid = std::stoi(pidLine);
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

struct StopCase {
    const char* name;
    const char* script;  // prints its pid first
    bool cancel;
    How how;
};

class GroupChildStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(GroupChildStops, KillsTheChildAndWaitsForIt)
{
    const StopCase& c = GetParam();
    int asked = 0;
    const auto start = std::chrono::steady_clock::now();
    // With cancel set, the callback says no three times and yes from the fourth on, well within 20
    // s. Otherwise it never says yes, and the 300 ms run out.
    const platform::GroupChildEnd end = Shell(c.script, c.cancel ? 20s : 300ms, [&] { return c.cancel && ++asked > 3; });
    EXPECT_EQ(end.how, c.how);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ASSERT_FALSE(end.output.empty());
    EXPECT_TRUE(Gone(end.output)) << "pid " << end.output;
}

// exec lets sleep take over the shell's pid, so the pid printed is that of the process to be
// killed. With >&- the reader meets the end of the output while the child lives on, and patience
// and cancel must still count during the wait for its exit.
INSTANTIATE_TEST_SUITE_P(Cases, GroupChildStops,
    ::testing::Values(
        StopCase{"PatienceRunsOut", "echo $$; exec sleep 30", false, How::TimedOut},
        StopCase{"PatienceRunsOutAfterItClosedItsOutput", "echo $$; exec sleep 30 >&-", false, How::TimedOut},
        StopCase{"Cancelled", "echo $$; exec sleep 30", true, How::Cancelled},
        StopCase{"CancelledAfterItClosedItsOutput", "echo $$; exec sleep 30 >&-", true, How::Cancelled}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
