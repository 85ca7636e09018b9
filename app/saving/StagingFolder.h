#pragma once
// A private folder inside a save target's folder that another program writes dropped files
// into. Its entries are then renamed into the target folder, so even a big file is never
// copied. Everything is done through the descriptors of the folder and its target folder,
// opened once, so a name swapped for a link meanwhile leads nowhere. The folder is locked while
// it lives, so a later start can tell a folder a crashed basket left behind from one a running
// basket still uses.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class StagingFolder {
public:
    // Creates the folder (mode 0700) inside targetFolder; raises platform::Exception when it cannot.
    explicit StagingFolder(const std::string& targetFolder);
    // Removes the folder with whatever is still in it; only its contents when its name now
    // leads elsewhere. It is first renamed, so that what a RemovalBound leaves of it is
    // removed by the next sweep, never moved out. Kept, it stays as it is for the next sweep.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& TargetFolder() const { return target_; }
    int Descriptor() const { return fd_; }

    // The names in the folder now.
    std::vector<std::string> Entries() const;
    // A new file name holding bytes; false with errno when it cannot be written.
    bool WriteFile(const std::string& name, std::string_view bytes) const;
    // Renames the entry into the target folder at the first free name of its "(1)", "(2)", ...
    // sequence (a folder whole; nothing is overwritten). Answers the path it got, or nothing
    // with errno telling why.
    std::optional<std::string> MoveOut(const std::string& entry) const;
    // For a path inside the folder: a file there under more than one name becomes a file of its
    // own with the same bytes; what is no file, folder or link (a FIFO, a device, a socket) is
    // removed. Answers whether the path now holds what may be moved out.
    bool MakePlain(const std::string& path) const;
    // What could not be moved out is not thrown away: the folder stays, unlocked once this
    // object is gone, and the next sweep of the target folder moves it out.
    void Keep() { keep_ = true; }

private:
    void Discard() const;

    std::string target_;
    std::string name_;
    std::string path_;
    int targetFd_ = -1;
    int fd_ = -1;
    bool keep_ = false;
};

// What running baskets no longer hold of the staging folders in targetFolder is moved into it
// under free names, and the emptied folders are removed; what is left of folders whose drops
// were cancelled is removed, until this thread's RemovalBound stops it. Only folders that can be
// this user's are touched: owned by this user, not locked, holding nothing of another user, no link.
void SweepLeftStagingFolders(const std::string& targetFolder);
