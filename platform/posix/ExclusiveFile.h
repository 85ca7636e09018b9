#pragma once
// A file created anew for writing, never one that was already there. It is written without a
// name and named only when whole, so a crash or a kill part-way leaves nothing under a final
// name; the naming refuses any existing name (file, folder, symbolic link, dangling or not), so
// nothing is overwritten and no link is followed, however it is timed against other writers.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class ExclusiveFile {
public:
    // The path to try at attempt n (from 0); every path lies in the same folder.
    using Names = std::function<std::string(unsigned long long n)>;

    // A new file without a name yet in the folder of names(0). A failure (folder missing, no
    // rights) raises "Cannot create file <names(0)>" with errno kept. mode is less the umask.
    static ExclusiveFile Create(Names names, unsigned mode = 0666);

    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;
    // A file never closed is discarded.
    ~ExclusiveFile();

    // The name Close gave the file; empty before.
    const std::string& Path() const { return path_; }
    // For writers that move bytes themselves (the kernel's copy); -1 once closed.
    int Descriptor() const { return fd_; }

    // Writes all of bytes or raises "Cannot write file <names(0)>".
    void Write(std::string_view bytes);
    // Gives the whole file the first of its names that is free and closes it. A name that
    // cannot be made for another reason than being taken raises "Cannot create file <name>",
    // a failing close (data not written) "Cannot write file <name>"; the file is then gone.
    void Close();
    // Discards the file, for a write that broke off part-way, or removes it once named.
    void Remove() noexcept;

private:
    ExclusiveFile(int fd, int dirFd, std::string hidden, Names names);
    bool Publish(const std::string& name);
    int fd_;
    int dirFd_;
    std::string hidden_;  // the temporary name where the file system makes no unnamed files
    Names names_;
    std::string path_;
};

}  // namespace platform
