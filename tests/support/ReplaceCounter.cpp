/*
 * Lets the kernel queue a record of each rename into the folder, and empties that queue when asked
 * for the count.
 */
#include "support/ReplaceCounter.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

ReplaceCounter::ReplaceCounter(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO) < 0)
        throw std::runtime_error("cannot watch " + folder);
}

ReplaceCounter::~ReplaceCounter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int ReplaceCounter::Count(const std::string& name)
{
    alignas(inotify_event) char buffer[64 * 1024];
    // The descriptor does not block, so the read fails once the queue is empty and ends the loop.
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records of other names are used up here and the total is kept across calls, so ask
            // one counter about one name only.
            if (e->len && name == e->name)
                ++count_;
            // Records vary in length: the fixed part is followed by len bytes of padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    return count_;
}
