#include "app/saving/StagingFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/saving/Mpluginscomm.h"
#include "platform/posix/Exception.h"
#include "platform/posix/HiddenTemporary.h"

namespace {

constexpr char kPrefix[] = ".dropbasket-staging-";

std::vector<std::string> EntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Renames from to the first free name of the target folder's "(1)", "(2)", ... sequence for
// wanted, never replacing what is there.
std::optional<std::string> RenameToFree(const std::string& from, const std::string& wanted)
{
    struct stat st;
    const bool folder = ::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const platform::ExclusiveFile::Names names = UniqueNames(wanted);
    for (unsigned long long n = 0;; ++n) {
        const std::string candidate = names(n);
        if (platform::PublishHidden(AT_FDCWD, from, candidate, folder))
            return candidate;
        if (errno != EEXIST)
            return std::nullopt;
    }
}

void Add(const std::string& path, const struct stat& st, EntryLook& look)
{
    // The change time too: an archiver may set a file's mode after its times.
    look.fingerprint += path + '\n' + std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
                        std::to_string(st.st_mtim.tv_nsec) + ' ' + std::to_string(st.st_ctim.tv_sec) + '.' +
                        std::to_string(st.st_ctim.tv_nsec) + '\n';
    if (S_ISREG(st.st_mode)) {
        look.bytes += static_cast<std::uint64_t>(st.st_size);
        ++look.files;
    }
}

}  // namespace

EntryLook LookAt(const std::string& path)
{
    EntryLook look;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return look;
    if (!S_ISDIR(st.st_mode)) {
        Add(path, st, look);
        return look;
    }
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
        if (::lstat(it->path().c_str(), &st) == 0)
            Add(it->path().native(), st, look);
    }
    return look;
}

StagingFolder::StagingFolder(const std::string& targetFolder) : target_(targetFolder)
{
    while (target_.size() > 1 && target_.back() == '/')
        target_.pop_back();
    std::string pattern = target_ + "/" + kPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw platform::Exception("Cannot create folder " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (lock_ >= 0)
            ::close(lock_);
        ::rmdir(path_.c_str());
        throw platform::Exception("Cannot lock folder " + path_ + ": " + std::strerror(error));
    }
}

StagingFolder::~StagingFolder()
{
    platform::RemoveTree(AT_FDCWD, path_);
    ::close(lock_);
}

bool StagingFolder::Empty() const { return EntryNames(path_).empty(); }

bool StagingFolder::HoldsFolder() const
{
    for (const std::string& name : EntryNames(path_)) {
        struct stat st;
        if (::lstat((path_ + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
    }
    return false;
}

bool StagingFolder::HeldOpen() const
{
    const std::string inside = path_ + "/";
    for (const std::string& process : EntryNames("/proc")) {
        if (process.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string fds = "/proc/" + process + "/fd";
        for (const std::string& fd : EntryNames(fds)) {
            char target[4096];
            const ssize_t n = ::readlink((fds + "/" + fd).c_str(), target, sizeof target);
            if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)).substr(0, inside.size()) == inside)
                return true;
        }
    }
    return false;
}

int StagingFolder::MoveEntriesOut(const FileSavedEvent& onMoved, const FileNotSavedEvent& onNotMoved)
{
    int moved = 0;
    for (const std::string& name : EntryNames(path_)) {
        if (const auto path = RenameToFree(path_ + "/" + name, target_ + "/" + name)) {
            ++moved;
            if (onMoved)
                onMoved(*path);
        } else if (onNotMoved) {
            onNotMoved(name, std::strerror(errno));
        }
    }
    return moved;
}

void RemoveLeftStagingFolders(const std::string& targetFolder)
{
    for (const std::string& name : EntryNames(targetFolder)) {
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const std::string path = targetFolder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A running basket holds its lock; a crashed one held it no longer.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            platform::RemoveTree(AT_FDCWD, path);
        ::close(fd);
    }
}
