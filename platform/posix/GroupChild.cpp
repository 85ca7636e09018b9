#include "platform/posix/GroupChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/FileDescriptor.h"

extern char** environ;

namespace platform {
namespace {

constexpr int kAskEveryMs = 50;

GroupChildEnd Ended(int status)
{
    GroupChildEnd end;
    if (WIFEXITED(status)) {
        end.how = GroupChildEnd::How::Exited;
        end.exitCode = WEXITSTATUS(status);
    } else {
        end.how = GroupChildEnd::How::Signalled;
    }
    return end;
}

int Reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Whether the child has ended, leaving it to be reaped.
bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

GroupChildEnd RunGroupChild(const std::vector<std::string>& argv, std::chrono::milliseconds patience,
                            const std::function<bool()>& cancelled)
{
    int fds[2];
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const FileDescriptor out(fds[0]);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);  // the child's end: the output ends when the child closes its copy
    if (spawned != 0)
        return {};

    // Readable once the child has ended, so its end is seen at once, not at the next ask.
    const FileDescriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    std::string output;
    bool outputOpen = true;
    char buffer[65536];
    for (;;) {
        const bool stop = cancelled && cancelled();
        if (stop || std::chrono::steady_clock::now() >= giveUp) {
            ::kill(pid, SIGKILL);
            Reap(pid);
            return {stop ? GroupChildEnd::How::Cancelled : GroupChildEnd::How::TimedOut, 0, std::move(output)};
        }
        pollfd ready[2] = {{outputOpen ? out.get() : -1, POLLIN, 0}, {ended.get(), POLLIN, 0}};
        // (Without a pidfd, a child that closed its output is asked after each wait.)
        if (::poll(ready, 2, kAskEveryMs) < 0)
            continue;  // a signal: ask again
        if (ready[0].revents) {
            const ssize_t n = ::read(out.get(), buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                outputOpen = false;
            continue;  // what it wrote is taken before its end is
        }
        if (ready[1].revents || (ended.get() < 0 && !outputOpen && HasEnded(pid))) {
            GroupChildEnd end = Ended(Reap(pid));
            end.output = std::move(output);
            return end;
        }
    }
}

}  // namespace platform
