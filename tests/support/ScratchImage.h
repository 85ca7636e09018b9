#pragma once
// A small, empty file system of a given kind in an image file, mounted in a temporary folder
// for the length of a test: Btrfs and XFS (with shared extents) through the kernel's loop
// mount, exFAT, NTFS and FAT through their FUSE drivers (the file systems USB sticks carry). Unmounted and removed at the end.
// Mounted() is false when this machine cannot make or mount one; WhyNot() says why, for the
// test's skip.
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

class ScratchImage {
public:
    enum class Kind { Btrfs, Xfs, ExfatFuse, NtfsFuse, FatFuse };
    explicit ScratchImage(Kind kind);
    ~ScratchImage();
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;

    bool Mounted() const { return !unmount_.empty(); }
    const std::string& WhyNot() const { return whyNot_; }
    std::filesystem::path Root() const { return dir_.Path() / "mnt"; }

private:
    bool Run(const std::string& command, const std::string& what);
    void MountFuse(const std::string& driver, const std::string& source, const std::string& mount);

    TempFolder dir_;
    std::string unmount_;      // the command that unmounts it
    std::string lazyUnmount_;  // ... and the one that detaches it even while busy
    std::string loopDevice_;   // a loop device of its own, detached at the end
    std::string whyNot_;
};
