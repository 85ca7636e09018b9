/*
 * Keeps a running picture of a folder tree from inotify events: which paths exist, how many files
 * and bytes each top-level entry holds, and which paths are odd. Wait reads the events and Take
 * turns them into Added, Changed or Removed. Paths lead to inodes and inodes to nodes, so a file
 * with two names is counted once. folders_ and watches_ are the two directions of one mapping and
 * change together. When the event queue overflows, Rebuild lists the tree anew. No lock guards
 * this state.
 */
#include "app/saving/StagingWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/saving/HeldInTree.h"
#include "platform/posix/Exception.h"

namespace {

// IN_MODIFY follows growing files, IN_ATTRIB also reports a changed link count, and IN_ONLYDIR
// makes the call fail on anything but a folder.
constexpr std::uint32_t kEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY |
                                  IN_ATTRIB | IN_ONLYDIR;

std::string Join(const std::string& folder, const char* name)
{
    return folder.empty() ? std::string(name) : folder + "/" + name;
}

bool Odd(const struct stat& st)
{
    return S_ISREG(st.st_mode) ? st.st_nlink > 1 : !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
}

}  // namespace

StagingWatch::StagingWatch(int rootFd) : rootFd_(rootFd), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    struct stat st;
    if (inotify_ < 0 || ::fstat(rootFd_, &st) != 0) {
        const int error = errno;
        if (inotify_ >= 0)
            ::close(inotify_);
        throw platform::Exception(std::string("Cannot watch the staging folder: ") + std::strerror(error));
    }
    device_ = st.st_dev;
    rootInode_ = st.st_ino;
    lastChange_ = Clock::now();
    // Through the descriptor, so the watch is on the folder held, whatever its name leads to now.
    const std::string self = "/proc/self/fd/" + std::to_string(rootFd_);
    const int wd = ::inotify_add_watch(inotify_, self.c_str(), kEvents);
    if (wd < 0) {
        const int error = errno;
        ::close(inotify_);
        throw platform::Exception(std::string("Cannot watch the staging folder: ") + std::strerror(error));
    }
    // The root is the empty path, so paths start without a slash: Join gives "a" in the root and
    // "a/b" in folder "a".
    folders_[wd] = "";
    watches_[""] = wd;
}

StagingWatch::~StagingWatch() { ::close(inotify_); }

// Reads until the non-blocking descriptor has no more, so one call may take many events. False
// after a timeout or an interrupted poll; true once something was read, even if it changed no
// count.
bool StagingWatch::Wait(std::chrono::milliseconds timeout)
{
    pollfd ready{inotify_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    alignas(inotify_event) char buffer[64 * 1024];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        Take(buffer, static_cast<std::size_t>(n));
        any = true;
    }
    if (any)
        lastChange_ = Clock::now();
    return any;
}

void StagingWatch::Take(const char* buffer, std::size_t length)
{
    for (std::size_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += sizeof(inotify_event) + event->len;
        // An overflow carries no valid watch number, so it must be seen before the lookup in
        // folders_.
        if (event->mask & IN_Q_OVERFLOW) {
            Rebuild();
            continue;
        }
        const auto folder = folders_.find(event->wd);
        // Events queued before a watch was dropped may still arrive; their number is no longer
        // known.
        if (folder == folders_.end())
            continue;
        if (event->mask & IN_IGNORED) {
            watches_.erase(folder->second);
            folders_.erase(folder);
            continue;
        }
        // Without a name the event is about the watched folder itself, not an entry in it.
        if (!event->len)
            continue;
        const std::string path = Join(folder->second, event->name);
        if (event->mask & (IN_DELETE | IN_MOVED_FROM))
            Removed(path);
        else if (event->mask & (IN_CREATE | IN_MOVED_TO))
            Added(path);
        else
            Changed(path);
    }
}

void StagingWatch::Added(const std::string& path)
{
    // Happens when the listing in WatchFolder found the path before its create event was read;
    // counting it again would double it.
    if (paths_.count(path)) {
        Changed(path);
        return;
    }
    struct stat st;
    if (::fstatat(rootFd_, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    everWritten_ = true;
    const std::string entry = EntryOf(path);
    Sum& sum = sums_[entry];
    if (Odd(st))
        odd_.insert(path);
    paths_[path] = st.st_ino;
    Node& node = nodes_[st.st_ino];
    // A second name given to a file does not tell on the first.
    if (node.names > 0 && !node.folder)
        odd_.insert(node.path);
    // Only the first name adds to the sums: a file of 100 bytes linked a second time has names at
    // 2 and both paths odd, and still counts as one file and 100 bytes.
    if (node.names++ == 0) {
        node.path = path;
        node.folder = S_ISDIR(st.st_mode);
        if (S_ISREG(st.st_mode)) {
            node.size = static_cast<std::uint64_t>(st.st_size);
            ++sum.files;
            sum.bytes += node.size;
            bytes_ += node.size;
        }
    }
    if (S_ISDIR(st.st_mode))
        WatchFolder(path);
}

// Watching comes first and listing second, so an entry made in between is caught by one or both;
// Added does not count the repeat. Through Added the subfolders found are watched in turn.
void StagingWatch::WatchFolder(const std::string& path)
{
    const int fd = ::openat(rootFd_, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const int wd = ::inotify_add_watch(inotify_, ("/proc/self/fd/" + std::to_string(fd)).c_str(), kEvents);
    if (wd >= 0) {
        // inotify answers a folder already watched with the same number, so the path it had before
        // is let go.
        if (const auto old = folders_.find(wd); old != folders_.end())
            watches_.erase(old->second);
        folders_[wd] = path;
        watches_[path] = wd;
    }
    // What was made in it before the watch was.
    std::vector<std::string> names;
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(Join(path, entry->d_name));
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    for (const std::string& name : names)
        Added(name);
}

void StagingWatch::Changed(const std::string& path)
{
    const auto known = paths_.find(path);
    if (known == paths_.end()) {
        Added(path);
        return;
    }
    struct stat st;
    if (::fstatat(rootFd_, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (Odd(st))
        odd_.insert(path);
    const auto node = nodes_.find(known->second);
    if (node == nodes_.end() || !S_ISREG(st.st_mode))
        return;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // A file is charged to the entry of its first name. Growing from 100 to 250 bytes, it takes a
    // sum of 400 to 550.
    Sum& sum = sums_[EntryOf(node->second.path)];
    sum.bytes = sum.bytes - node->second.size + size;
    bytes_ = bytes_ - node->second.size + size;
    node->second.size = size;
}

void StagingWatch::Removed(const std::string& path)
{
    const auto forget = [this](std::map<std::string, ino_t>::iterator it) {
        const auto node = nodes_.find(it->second);
        // The size leaves the sums only with the last name; min keeps the unsigned byte counts
        // from wrapping below zero.
        if (node != nodes_.end() && --node->second.names == 0) {
            const auto sum = sums_.find(EntryOf(node->second.path));
            if (sum != sums_.end() && !node->second.folder) {
                sum->second.bytes -= std::min(sum->second.bytes, node->second.size);
                --sum->second.files;
            }
            bytes_ -= std::min(bytes_, node->second.size);
            nodes_.erase(node);
        }
        odd_.erase(it->first);
        return paths_.erase(it);
    };
    if (const auto it = paths_.find(path); it != paths_.end())
        forget(it);
    // A folder goes with all in it; its watches are dropped, for it may now be somewhere else.
    const std::string inside = path + "/";
    // The map is sorted, so the paths inside "a" stand together from "a/" on; "a.txt" sorts before
    // them and "ab" after.
    for (auto it = paths_.lower_bound(inside); it != paths_.end() && it->first.compare(0, inside.size(), inside) == 0;)
        it = forget(it);
    const auto drop = [this](std::map<std::string, int>::iterator it) {
        ::inotify_rm_watch(inotify_, it->second);
        folders_.erase(it->second);
        return watches_.erase(it);
    };
    if (const auto it = watches_.find(path); it != watches_.end() && !path.empty())
        drop(it);
    for (auto it = watches_.lower_bound(inside); it != watches_.end() && it->first.compare(0, inside.size(), inside) == 0;)
        it = drop(it);
    // Sums are kept for top-level entries; for a path deeper inside, the subtractions above are
    // enough.
    if (path.find('/') == std::string::npos)
        sums_.erase(path);
}

void StagingWatch::Rebuild()
{
    // The root's watch stays, so changes made there during the listing still arrive. The other
    // watches are set again as Added meets their folders.
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (it->first.empty()) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(inotify_, it->second);
        folders_.erase(it->second);
        it = watches_.erase(it);
    }
    paths_.clear();
    nodes_.clear();
    sums_.clear();
    odd_.clear();
    bytes_ = 0;
    const int fd = ::openat(rootFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
    } else if (fd >= 0) {
        ::close(fd);
    }
    for (const std::string& name : names)
        Added(name);
}

std::string StagingWatch::EntryOf(const std::string& path) { return path.substr(0, path.find('/')); }

StagingWatch::Sum StagingWatch::SumOf(const std::string& entry) const
{
    const auto sum = sums_.find(entry);
    return sum == sums_.end() ? Sum{} : sum->second;
}

// Used once an entry has been moved out by this program; the event of that move then finds nothing
// left to remove.
void StagingWatch::Forget(const std::string& entry) { Removed(entry); }

// The entry itself comes first when it is odd, then what lies inside it in path order;
// PublishStaged relies on this.
std::vector<std::string> StagingWatch::OddOnesIn(const std::string& entry) const
{
    std::vector<std::string> odd;
    if (odd_.count(entry))
        odd.push_back(entry);
    const std::string inside = entry + "/";
    for (auto it = odd_.lower_bound(inside); it != odd_.end() && it->compare(0, inside.size(), inside) == 0; ++it)
        odd.push_back(*it);
    return odd;
}

bool StagingWatch::Held() const
{
    return HeldInTree({device_,
                       [this](ino_t inode, bool folder) {
                           // The root is not among the nodes, so it is tested on its own. For the
                           // others the kind must match as well as the inode number.
                           if (inode == rootInode_)
                               return folder;
                           const auto node = nodes_.find(inode);
                           return node != nodes_.end() && node->second.folder == folder;
                       },
                       {rootFd_}});
}
