#include "app/saving/NewFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/saving/CopyControl.h"
#include "app/saving/Mpluginscomm.h"
#include "platform/posix/Exception.h"
#include "platform/posix/FileDataCopy.h"
#include "platform/posix/FileDescriptor.h"

namespace {

using Descriptor = platform::FileDescriptor;

bool Stopped(const CopyControl* control) { return control && control->Cancelled(); }

void Report(CopyControl* control, std::uint64_t bytes)
{
    if (control && bytes)
        control->Copied(bytes);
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
    const platform::DataCopied copied = [control](std::uint64_t bytes) {
        Report(control, bytes);
        return !Stopped(control);
    };
    if (!platform::CopyFileData(in, out, kCopyChunkBytes, control ? copied : platform::DataCopied()))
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
