#pragma once
// A private folder inside a save target's folder that another program writes dropped files
// into. Its entries are then renamed into the target folder, so even a big file is never
// copied. The folder is locked while it lives, so a later start can tell a folder a crashed
// basket left behind from one a running basket still uses.
#include <cstdint>
#include <string>

#include "app/saving/NewFiles.h"

// A file or folder and everything in it, summed up.
struct EntryLook {
    std::string fingerprint;  // changes while anything in it is written
    std::uint64_t bytes = 0;  // of its regular files
    int files = 0;            // regular files
};

EntryLook LookAt(const std::string& path);

class StagingFolder {
public:
    // Creates the folder (mode 0700) inside targetFolder; raises platform::Exception when it cannot.
    explicit StagingFolder(const std::string& targetFolder);
    // Removes the folder with whatever is still in it.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& TargetFolder() const { return target_; }

    // What the folder holds now.
    EntryLook Look() const { return LookAt(path_); }
    bool Empty() const;
    // Whether a folder stands among its entries: a folder may still be filled between two of its
    // files being written, when nothing is held open.
    bool HoldsFolder() const;
    // Whether a process of this user holds a file in the folder open.
    bool HeldOpen() const;

    // Renames each entry into the target folder at the first free name of its "(1)", "(2)", ...
    // sequence (a folder whole; nothing is overwritten). Answers the number moved. May be called
    // again for entries that came later.
    int MoveEntriesOut(const FileSavedEvent& onMoved, const FileNotSavedEvent& onNotMoved);

private:
    std::string target_;
    std::string path_;
    int lock_ = -1;
};

// Removes the staging folders in targetFolder that no running basket holds any more.
void RemoveLeftStagingFolders(const std::string& targetFolder);
