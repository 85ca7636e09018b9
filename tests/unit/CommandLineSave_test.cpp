// The command line's signals: the first is remembered to cancel the save, a second ends the
// program at once with 128 + the signal.
#include "app/cli/CommandLineSave.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

// Runs body in a child and answers its exit code; -1 when it did not exit normally.
template <typename Body>
int ExitCodeOf(Body&& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

struct SignalCase {
    const char* name;
    int first;
    int second;  // 0: none
    int exitCode;
};

class CommandLineSignalsCases : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CommandLineSignalsCases, TheFirstIsKeptASecondEndsTheProgram)
{
    const SignalCase& c = GetParam();
    EXPECT_EQ(ExitCodeOf([&] {
                  const CommandLineSignals catching;
                  ::raise(c.first);
                  if (CommandLineSignals::Caught() != c.first)
                      ::_exit(1);
                  if (c.second)
                      ::raise(c.second);
                  ::_exit(2);  // still running
              }),
              c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Signals, CommandLineSignalsCases,
                         ::testing::Values(SignalCase{"OneCtrlC", SIGINT, 0, 2},
                                           SignalCase{"TwoCtrlC", SIGINT, SIGINT, 130},
                                           SignalCase{"CtrlCThenTerm", SIGINT, SIGTERM, 143},
                                           SignalCase{"HangupThenCtrlC", SIGHUP, SIGINT, 130}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineSignals, TheHandlersBeforeComeBack)
{
    struct sigaction before {};
    ::sigaction(SIGINT, nullptr, &before);
    {
        const CommandLineSignals catching;
    }
    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
