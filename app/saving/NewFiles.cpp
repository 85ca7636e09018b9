#include "app/saving/NewFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/saving/CopyControl.h"
#include "app/saving/Mpluginscomm.h"
#include "platform/posix/Exception.h"
#include "platform/posix/FileDescriptor.h"

namespace {

using Descriptor = platform::FileDescriptor;

bool Stopped(const CopyControl* control) { return control && control->Cancelled(); }

void Report(CopyControl* control, std::uint64_t bytes)
{
    if (control && bytes)
        control->Copied(bytes);
}

bool CopyByReading(int in, int out, CopyControl* control)
{
    char buffer[1 << 16];
    std::uint64_t unreported = 0;
    for (;;) {
        if (unreported >= kCopyChunkBytes) {
            Report(control, unreported);
            unreported = 0;
            if (Stopped(control))
                return false;
        }
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            Report(control, unreported);
            return true;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
        unreported += static_cast<std::uint64_t>(n);
    }
}

// Copies until the end of the source, whatever its size was when looked at. A cancel between
// chunks ends it as a failure.
bool CopyBytes(int in, int out, off_t expectedSize, CopyControl* control)
{
    bool first = true;
    for (;;) {
        if (Stopped(control))
            return false;
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kCopyChunkBytes, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kernels and file systems that cannot copy in place: the plain way, from the start.
            if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                return CopyByReading(in, out, control);
            return false;
        }
        if (n == 0) {
            // Pseudo files report a size but copy nothing in place.
            if (first && expectedSize > 0)
                return CopyByReading(in, out, control);
            return true;
        }
        Report(control, static_cast<std::uint64_t>(n));
        first = false;
    }
}

// Tells the control that a regular file's copy ended, on every way out.
class FileEnd {
public:
    explicit FileEnd(CopyControl* control) : control_(control) {}
    ~FileEnd()
    {
        if (control_)
            control_->FileEnded();
    }
    FileEnd(const FileEnd&) = delete;
    FileEnd& operator=(const FileEnd&) = delete;

private:
    CopyControl* control_;
};

// A regular file's bytes, then its modification time; a file system that keeps no times is
// no reason to fail. Reading a regular file never blocks, so a non-blocking open does no harm.
bool CopyContents(int in, const struct stat& st, int out, CopyControl* control)
{
    if (!CopyBytes(in, out, st.st_size, control))
        return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::futimens(out, times);
    return true;
}

}  // namespace

std::string WriteNewFile(const std::string& wantedPath, std::string_view bytes)
{
    platform::ExclusiveFile file = CreateUniqueFile(wantedPath);
    try {
        file.Write(bytes);
        file.Close();
    } catch (...) {
        file.Remove();
        throw;
    }
    return file.Path();
}

std::string WriteNewFile(const std::string& wantedPath, const std::function<void(const ByteSink&)>& produce)
{
    constexpr std::size_t kChunk = 1 << 20;
    platform::ExclusiveFile file = CreateUniqueFile(wantedPath);
    try {
        std::string buffer;
        buffer.reserve(kChunk);
        produce([&](std::string_view bytes) {
            if (buffer.size() + bytes.size() > kChunk) {
                file.Write(buffer);
                buffer.clear();
            }
            if (bytes.size() >= kChunk)
                file.Write(bytes);
            else
                buffer.append(bytes);
        });
        file.Write(buffer);
        file.Close();
    } catch (...) {
        file.Remove();
        throw;
    }
    return file.Path();
}

bool CopyOpenFile(int in, const struct stat& st, int out)
{
    CopyControl* control = CurrentCopyControl();
    const FileEnd ended(control);
    return CopyContents(in, st, out, control);
}

std::optional<std::string> CopyToNewFile(const std::string& source, const std::string& wantedPath)
{
    CopyControl* control = CurrentCopyControl();
    if (Stopped(control))
        return std::nullopt;
    // Non-blocking so that a FIFO in the list cannot stall the drop; only regular files copy.
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
        return std::nullopt;
    }
    const FileEnd ended(control);

    std::optional<platform::ExclusiveFile> out;
    try {
        // The source's permission bits less the umask, as cp gives them.
        out.emplace(CreateUniqueFile(wantedPath, st.st_mode & 0777));
    } catch (const platform::Exception&) {
        return std::nullopt;
    }
    int error = 0;
    if (!CopyContents(in.get(), st, out->Descriptor(), control)) {
        error = errno;
    } else {
        try {
            out->Close();
            return out->Path();
        } catch (const platform::Exception&) {
            error = errno;
        }
    }
    out->Remove();
    errno = error;
    return std::nullopt;
}
