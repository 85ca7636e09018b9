// Paths printed by the commands: unchanged unless a control character could reach the terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "app/cli/PrintablePath.h"

namespace {

// Checks that PrintablePath changes a path only when it holds control characters, and that PathFor
// leaves the bytes alone when the output is a pipe.
struct Case {
    const char* name;
    std::string path;
    std::string shown;
};

class PrintablePathCases : public ::testing::TestWithParam<Case> {};

TEST_P(PrintablePathCases, ShowsThePathAsLsDoes)
{
    EXPECT_EQ(PrintablePath(GetParam().path), GetParam().shown);
}

// Quoted output switches between '...' for ordinary text and $'...' for a run of controls: CR, LF
// and 0x7f together become $'\r\n\177'. A path starting with a control gets an empty '' in front.
INSTANTIATE_TEST_SUITE_P(
    Paths, PrintablePathCases,
    ::testing::Values(
        Case{"Plain", "/tmp/notes/a b's 中文.txt", "/tmp/notes/a b's 中文.txt"},
        Case{"TitleSequence", "/t/\x1b]0;owned\a.txt", "'/t/'$'\\033'']0;owned'$'\\a''.txt'"},
        Case{"RunOfControls", "/t/a\r\n\x7f", "'/t/a'$'\\r\\n\\177'"},
        Case{"ControlFirst", "\x01x", "''$'\\001''x'"},
        Case{"QuoteBesideControl", "/t/it's\tx", "'/t/it'\\''s'$'\\t''x'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintablePath, PipedOutputKeepsTheBytes)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_EQ(PathFor(fds[1], "/t/\x1b[31m.txt"), "/t/\x1b[31m.txt");
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
