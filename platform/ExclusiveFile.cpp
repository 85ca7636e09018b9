/*
 * Wraps a file descriptor owned by one object at a time, with -1 for none. Create opens it, Write
 * can follow any number of times, and Close reports an error that the destructor would drop. The
 * path outlives the descriptor, so Remove still deletes the file after Close.
 */
#include "platform/ExclusiveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Exception.h"

namespace platform {

namespace {

// Callers tell why from errno, so building the exception must not change it.
[[noreturn]] void Fail(const std::string& text)
{
    const int error = errno;
    Exception failure(text);
    errno = error;
    throw failure;
}

}  // namespace

std::optional<ExclusiveFile> ExclusiveFile::Create(const std::string& path, unsigned mode)
{
    int fd;
    do {
        // O_CREAT with O_EXCL makes the test for the name and the creation one step in the kernel.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        return ExclusiveFile(fd, path);
    if (errno == EEXIST)
        return std::nullopt;
    Fail("Cannot create file " + path);
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_))
{
}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept
{
    if (this != &other) {
        // The file held so far would otherwise stay open with no owner.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

ExclusiveFile::~ExclusiveFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void ExclusiveFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        // write may take only a part: 4 of 10 bytes leaves 6 for the next round. A result of 0
        // counts as failure, or the loop might never end.
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("Cannot write file " + path_);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ExclusiveFile::Close()
{
    if (fd_ < 0)
        return;
    // The descriptor is gone after close() whatever it returns; never retry it.
    int rc = ::close(std::exchange(fd_, -1));
    if (rc != 0 && errno != EINTR)
        Fail("Cannot write file " + path_);
}

void ExclusiveFile::Remove() noexcept
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    ::unlink(path_.c_str());
}

}  // namespace platform
