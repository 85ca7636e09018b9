/*
 * Forks a child, puts a seccomp filter on it and runs the body there, because a filter cannot be
 * taken off a process again. Filter turns the rules into a BPF program; the child's verdict
 * travels back as text through a pipe and by its exit status, where 77 means the filter was not
 * installed.
 */
#include "support/RefusedSyscalls.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArch = 0;
#endif

std::vector<sock_filter> Filter(const std::vector<RefusedSyscall>& refused)
{
    const auto load = [](std::size_t offset) {
        return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offset));
    };
    std::vector<sock_filter> program;
    program.push_back(load(offsetof(seccomp_data, arch)));
    // Call numbers differ between architectures, so a call made under another one is let through
    // unchecked; a match skips the ALLOW below.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    for (const RefusedSyscall& call : refused) {
        // Each rule: load the number; on a match, check the argument's low word if asked, then refuse.
        const bool byArgument = call.nonZeroArgument >= 0;
        program.push_back(load(offsetof(seccomp_data, nr)));
        // Jumps count the instructions to skip. A mismatch must land on the next rule: over 3 with
        // an argument check (load, compare, refuse), over 1 without (refuse). Adding an
        // instruction to a rule means changing these counts.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.number), 0, static_cast<unsigned char>(byArgument ? 3 : 1)));
        if (byArgument) {
            // Arguments are 8 bytes apart with the low word first on a little-endian processor:
            // argument 4 is read at args + 32. A zero there skips the refusal.
            program.push_back(load(offsetof(seccomp_data, args) + 8 * static_cast<std::size_t>(call.nonZeroArgument)));
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(call.error) & SECCOMP_RET_DATA)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

void WriteAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

ChildOutcome RunRefusing(const std::vector<RefusedSyscall>& refused, const std::function<std::string()>& body)
{
    if (kArch == 0)
        return {false, "no seccomp filter is written for this processor"};
    int report[2];
    // Close-on-exec keeps the write end out of programs the body starts; one that held it would
    // keep the parent from seeing the end.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {false, std::string("pipe: ") + std::strerror(errno)};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        std::vector<sock_filter> program = Filter(refused);
        const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        // Without no_new_privs the kernel refuses a filter from an unprivileged process.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) {
            WriteAll(report[1], std::string("seccomp: ") + std::strerror(errno));
            ::_exit(77);
        }
        std::string failure;
        try {
            failure = body();
        } catch (const std::exception& e) {
            failure = std::string("raised: ") + e.what();
        }
        WriteAll(report[1], failure);
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(report[1]);
    std::string text;
    char buffer[512];
    // Reads to the end before waitpid: a long text could fill the pipe and block a child that is
    // waited for first.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return {false, text};
    if (!WIFEXITED(status))
        return {true, "the child ended by signal " + std::to_string(WTERMSIG(status)) + (text.empty() ? "" : ": " + text)};
    // Covers a body that exits by itself with a nonzero status.
    if (WEXITSTATUS(status) != 0 && text.empty())
        text = "the child failed without saying why";
    return {true, text};
}
