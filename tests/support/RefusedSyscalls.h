#pragma once
// Runs a piece of a test in a forked child whose kernel refuses some system calls with an
// error of the test's choosing (a seccomp filter), so that code paths a file system here never
// takes (no rename flags, no hard links, no Unix modes) run for real. The child's answer comes
// back as text: empty when every check held, else what went wrong.
#include <functional>
#include <string>
#include <vector>

struct RefusedSyscall {
    long number;   // __NR_...
    int error;     // errno the call fails with
    int nonZeroArgument = -1;  // refused only while this argument (0-5) is not 0; -1: always
};

struct ChildOutcome {
    bool ran = false;      // false: no filter could be installed here (why in failure)
    std::string failure;   // empty: the body's checks held
};

ChildOutcome RunRefusing(const std::vector<RefusedSyscall>& refused, const std::function<std::string()>& body);
