#pragma once
// Follows what a program writes into a staging folder tree through inotify, so nothing is
// rescanned while it writes: the files and folders there (by inode), their bytes summed up per
// entry of the staging folder, when the tree last changed, and the entries a source should not
// have made (hard links, FIFOs, devices, sockets).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class StagingWatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Sum {
        int files = 0;            // regular files
        std::uint64_t bytes = 0;  // their bytes
    };

    // Watches the folder open as rootFd (held by the caller while the watch lives), and every
    // folder inside it; raises platform::Exception when inotify cannot be had.
    explicit StagingWatch(int rootFd);
    ~StagingWatch();
    StagingWatch(const StagingWatch&) = delete;
    StagingWatch& operator=(const StagingWatch&) = delete;

    // Takes in what changed, waiting up to timeout for the first change; answers whether anything did.
    bool Wait(std::chrono::milliseconds timeout);

    Clock::time_point LastChange() const { return lastChange_; }
    bool EverWritten() const { return everWritten_; }
    bool Empty() const { return sums_.empty(); }
    std::uint64_t Bytes() const { return bytes_; }
    // For an entry of the staging folder, and after it has been moved out, forgotten with all inside it.
    Sum SumOf(const std::string& entry) const;
    void Forget(const std::string& entry);
    // Paths (relative to the staging folder) under entry that are no plain file, folder or link:
    // what is there under more than one name, FIFOs, devices and sockets.
    std::vector<std::string> OddOnesIn(const std::string& entry) const;

    // Whether a program is still at work in the tree (see HeldInTree).
    bool Held() const;

private:
    struct Node {
        std::string path;
        std::uint64_t size = 0;
        bool folder = false;
        int names = 0;  // paths in the tree that lead to it
    };

    void Take(const char* buffer, std::size_t length);
    void Added(const std::string& path);
    void Changed(const std::string& path);
    void Removed(const std::string& path);
    void WatchFolder(const std::string& path);
    void Rebuild();
    static std::string EntryOf(const std::string& path);

    int rootFd_;
    int inotify_;
    dev_t device_ = 0;
    ino_t rootInode_ = 0;
    std::unordered_map<int, std::string> folders_;  // watch descriptor: folder path ("" the root)
    std::map<std::string, int> watches_;            // the same the other way round
    std::map<std::string, ino_t> paths_;            // every file and folder in the tree
    std::unordered_map<ino_t, Node> nodes_;
    std::map<std::string, Sum> sums_;               // per entry of the staging folder
    std::set<std::string> odd_;
    std::uint64_t bytes_ = 0;
    bool everWritten_ = false;
    Clock::time_point lastChange_;
};
