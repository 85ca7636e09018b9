/*
 * Fetches a URL by running a helper program, taking its standard output as the body and its
 * standard error as the failure text. The calling thread finds the helper, makes two pipes, spawns
 * it, closes its own write ends, drains both pipes to their end and only then waits for the exit
 * status. The body is returned only for exit status 0 and a size within the limit; other outcomes
 * throw an Exception.
 */
#include "platform/posix/HttpGetViaHelper.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/posix/Environment.h"
#include "platform/posix/Exception.h"

extern char** environ;

namespace platform {
namespace {

constexpr const char* kHelperName = "dropbasket-http-get";
// The helper's own limit is 4 MiB; anything beyond is not a body it sent.
constexpr std::size_t kMaxBody = 4 * 1024 * 1024;
constexpr std::size_t kMaxErrorText = 4096;

std::string HelperPath()
{
    if (std::string set = EnvironmentValue("DROPBASKET_HTTP_GET"); !set.empty())
        return set;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    for (const std::filesystem::path& candidate : {folder / kHelperName, folder / "../libexec/dropbasket" / kHelperName})
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return kHelperName;  // from PATH, or a clear failure to start
}

struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw Exception(std::string("HTTP helper pipe: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (read >= 0)
            close(read);
        read = -1;
    }
    void CloseWrite()
    {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

// Drains both pipes until the helper closes them; stops taking bytes past each limit.
void ReadOutputs(Pipe& out, Pipe& err, std::string& body, std::string& errorText)
{
    // Both pipes are polled together: reading one to its end first could leave the helper blocked
    // on writing to the other once that one is full, and neither side would move again.
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&body, &errorText};
    // One byte over the limit is kept so that an oversized body shows: exactly 4 MiB passes the
    // caller's size check, while 4 MiB + 1 fails it.
    const std::size_t limits[2] = {kMaxBody + 1, kMaxErrorText};
    char buffer[65536];
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors and reports no events for them, which is how a
            // finished pipe is retired below. A hang-up without data also lands here, and the read
            // then answers 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            // At the limit room is 0: bytes are still read but dropped, so the helper can finish
            // writing instead of blocking.
            const std::size_t room = limits[i] - std::min(limits[i], sinks[i]->size());
            sinks[i]->append(buffer, std::min(room, static_cast<std::size_t>(n)));
        }
    }
}

}  // namespace

std::string HttpGetViaHelper(const std::string& url)
{
    const std::string helper = HelperPath();
    Pipe out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open across exec, while the pipe's own descriptors are closed
    // by O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    char* const argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (spawned != 0)
        throw Exception(helper + ": " + std::strerror(spawned));
    // The reads see the end of a pipe only when no write end is left open, and the parent's count
    // too.
    out.CloseWrite();
    err.CloseWrite();

    std::string body, errorText;
    ReadOutputs(out, err, body, errorText);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && body.size() <= kMaxBody)
        return body;
    if (errorText.empty())
        errorText = url + ": " + helper + (WIFSIGNALED(status) ? " ended by a signal" : " failed");
    throw Exception(errorText);
}

}  // namespace platform
