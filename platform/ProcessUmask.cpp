/*
 * Finds the process's umask by reading it from /proc, because umask() can report the mask only by
 * replacing it, which other threads creating files would notice.
 */
#include "platform/ProcessUmask.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

mode_t ReadUmask()
{
    std::string status;
    if (int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC); fd >= 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            status.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    }
    // The leading newline ties the match to a line start; the seven characters skipped below are
    // "\nUmask:".
    const std::size_t at = status.find("\nUmask:");
    if (at == std::string::npos)
        return 022;  // kernels before 4.7 do not show it; the usual mask
    // Octal: "0022" gives 022.
    return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8) & 0777);
}

}  // namespace

mode_t ProcessUmask()
{
    // Read once; later umask changes go unseen.
    static const mode_t mask = ReadUmask();
    return mask;
}

}  // namespace platform
