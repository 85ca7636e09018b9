#include "platform/posix/GroupChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

    const auto giveUp = std::chrono::steady_clock::now() + patience;
    std::string output;
    bool outputOpen = true;
    char buffer[65536];
    for (;;) {
        if (cancelled && cancelled()) {
            ::kill(pid, SIGKILL);
            Reap(pid);
            return {GroupChildEnd::How::Cancelled, 0, std::move(output)};
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            ::kill(pid, SIGKILL);
            Reap(pid);
            return {GroupChildEnd::How::TimedOut, 0, std::move(output)};
        }
        if (!outputOpen) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                GroupChildEnd end = Ended(status);
                end.output = std::move(output);
                return end;
            }
            ::usleep(kAskEveryMs * 1000);
            continue;
        }
        pollfd ready{out.get(), POLLIN, 0};
        if (::poll(&ready, 1, kAskEveryMs) <= 0)
            continue;  // nothing yet, or a signal: ask again
        const ssize_t n = ::read(out.get(), buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            outputOpen = false;
    }
}

}  // namespace platform
