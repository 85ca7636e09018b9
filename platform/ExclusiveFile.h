#pragma once
// A file created anew for writing, never one that was already there: creation refuses any
// existing name (file, folder, symbolic link, dangling or not), so nothing is overwritten
// and no link is followed, however the creation is timed against other writers.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ExclusiveFile {
public:
    // The new file, or nothing when the name is taken. Any other failure (folder missing,
    // no rights, a name the file system refuses) raises "Cannot create file <path>" with errno
    // kept. mode is less the umask, as for every created file.
    static std::optional<ExclusiveFile> Create(const std::string& path, unsigned mode = 0666);

    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;
    ~ExclusiveFile();

    const std::string& Path() const { return path_; }
    // For writers that move bytes themselves (the kernel's copy); -1 once closed.
    int Descriptor() const { return fd_; }

    // Writes all of bytes or raises "Cannot write file <path>".
    void Write(std::string_view bytes);
    // Closes the file; a failing close (data not written) raises "Cannot write file <path>".
    void Close();
    // Closes and deletes the file, for a write that broke off part-way.
    void Remove() noexcept;

private:
    ExclusiveFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace platform
