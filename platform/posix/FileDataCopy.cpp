#include "platform/posix/FileDataCopy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace platform {

namespace {

// Kernels and file systems that cannot copy between these two files in place.
bool NoCopyInPlace(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EBADF;
}

class Copier {
public:
    Copier(int in, int out, std::uint64_t chunkBytes, const DataCopied& copied)
        : in_(in), out_(out), chunk_(std::max<std::uint64_t>(chunkBytes, 1)), copied_(copied)
    {
    }

    bool Go(const struct stat& st)
    {
        if (!Ask())
            return false;
        // A clone shares the source's extents: instant, holes and all. Anything refusing it
        // (another file system, no shared extents) leaves out untouched for the copy. Once
        // whole, a cancel that comes too late undoes nothing.
        if (st.st_size > 0 && ::ioctl(out_, FICLONE, in_) == 0) {
            Flush(static_cast<std::uint64_t>(st.st_size));
            return true;
        }
        // Fewer blocks than the size needs: there are holes to keep, found extent by extent.
        const bool ok = st.st_blocks < st.st_size / 512 ? Sparse(st.st_size) : Range(0, -1, st.st_size > 0).ok;
        if (ok)
            Flush(0);
        return ok;
    }

private:
    struct Result {
        bool ok;
        bool endedEarly;  // the source ended before the range did
        off_t end;        // where its bytes ended
    };

    // Hands copied what is done a chunk at a time, holes too, and asks whether to go on.
    bool Passed(std::uint64_t bytes)
    {
        while (unreported_ + bytes >= chunk_) {
            bytes -= chunk_ - unreported_;
            unreported_ = chunk_;
            if (!Ask())
                return false;
        }
        unreported_ += bytes;
        return true;
    }

    bool Ask()
    {
        const std::uint64_t bytes = std::exchange(unreported_, 0);
        if (!copied_ || copied_(bytes))
            return true;
        errno = ECANCELED;
        return false;
    }

    // Hands copied the rest, a chunk at a time, when there is no more to stop.
    void Flush(std::uint64_t bytes)
    {
        unreported_ += bytes;
        while (unreported_ && copied_) {
            const std::uint64_t piece = std::min(unreported_, chunk_);
            unreported_ -= piece;
            copied_(piece);
        }
    }

    bool Sparse(off_t size)
    {
        off_t at = 0;
        for (;;) {
            const off_t data = ::lseek(in_, at, SEEK_DATA);
            if (data < 0 && errno == ENXIO)
                break;  // only a hole is left
            if (data < 0)
                // Holes cannot be asked for here: all of it is data.
                return at == 0 ? Range(0, -1, size > 0).ok : false;
            const off_t hole = ::lseek(in_, data, SEEK_HOLE);
            if (hole < 0)
                return false;
            if (data > at && !Passed(static_cast<std::uint64_t>(data - at)))
                return false;
            const Result copied = Range(data, hole, true);
            if (!copied.ok)
                return false;
            if (copied.endedEarly)
                return true;  // a pseudo file whose size is more than it holds
            at = copied.end;
        }
        // The trailing hole, to the source's end as it is now.
        struct stat now;
        const off_t end = ::fstat(in_, &now) == 0 ? now.st_size : size;
        if (end > at)
            return Passed(static_cast<std::uint64_t>(end - at)) && Extend(end);
        return true;
    }

    // Makes out end at end, the part past its bytes reading as zeros. Some file systems (FAT
    // through FUSE) refuse to lengthen a file that way but take a write past its end.
    bool Extend(off_t end)
    {
        if (::ftruncate(out_, end) == 0)
            return true;
        ssize_t n;
        do {
            n = ::pwrite(out_, "", 1, end - 1);
        } while (n < 0 && errno == EINTR);
        return n == 1;
    }

    // Copies [from, to) of the source to the same place in out, or from from to the source's
    // end when to is -1. expectBytes: the source says it has bytes there, so an in-place copy
    // that gives none at once may be a pseudo file that only reading shows (kernels before
    // 5.19 copied such files across file systems as empty).
    Result Range(off_t from, off_t to, bool expectBytes)
    {
        loff_t inAt = from, outAt = from;
        bool first = true;
        while (to < 0 || inAt < to) {
            if (!inPlaceRefused_) {
                const std::uint64_t want = to < 0 ? chunk_ : std::min<std::uint64_t>(chunk_, static_cast<std::uint64_t>(to - inAt));
                const ssize_t n = ::copy_file_range(in_, &inAt, out_, &outAt, want, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && first && NoCopyInPlace(errno)) {
                    inPlaceRefused_ = true;
                    continue;
                }
                if (n < 0)
                    return {false, false, inAt};
                if (n == 0) {
                    if (first && (expectBytes || to >= 0)) {
                        inPlaceRefused_ = true;
                        continue;
                    }
                    return {true, to >= 0, inAt};
                }
                first = false;
                if (!Passed(static_cast<std::uint64_t>(n)))
                    return {false, false, inAt};
                continue;
            }
            const ssize_t n = ReadAndWrite(inAt, to);
            if (n < 0)
                return {false, false, inAt};
            if (n == 0)
                return {true, to >= 0, inAt};
            inAt += n;
            if (!Passed(static_cast<std::uint64_t>(n)))
                return {false, false, inAt};
        }
        return {true, false, inAt};
    }

    // One chunk the plain way at at: the bytes read, 0 at the end, -1 on a failure.
    ssize_t ReadAndWrite(off_t at, off_t to)
    {
        constexpr std::size_t kBuffer = std::size_t{1} << 18;
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(kBuffer);
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_, kBuffer));
        if (to >= 0)
            want = std::min(want, static_cast<std::size_t>(to - at));
        ssize_t n;
        do {
            n = ::pread(in_, buffer_.get(), want, at);
        } while (n < 0 && errno == EINTR);
        for (ssize_t done = 0; n > 0 && done < n;) {
            const ssize_t w = ::pwrite(out_, buffer_.get() + done, static_cast<std::size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return -1;
            done += w;
        }
        return n;
    }

    int in_, out_;
    std::uint64_t chunk_;
    const DataCopied& copied_;
    bool inPlaceRefused_ = false;
    std::uint64_t unreported_ = 0;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace

bool CopyFileData(int in, int out, std::uint64_t chunkBytes, const DataCopied& copied)
{
    struct stat st;
    if (::fstat(in, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
        return false;
    }
    return Copier(in, out, chunkBytes, copied).Go(st);
}

}  // namespace platform
