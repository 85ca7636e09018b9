#pragma once
// A small, empty vfat file system mounted in a temporary folder: through the kernel where it
// has vfat, else, when allowed, through fusefat (whose folder renames lose what the folder
// holds, so folder tests take the kernel's only). Unmounted and removed at the end. Mounting
// needs root (or a FUSE device); Mounted() is false when no way works, for the test to skip.
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

class ScratchVfat {
public:
    enum class Driver { Kernel, KernelOrFuse };
    explicit ScratchVfat(Driver driver);
    ~ScratchVfat();
    ScratchVfat(const ScratchVfat&) = delete;
    ScratchVfat& operator=(const ScratchVfat&) = delete;

    bool Mounted() const { return !unmount_.empty(); }
    std::filesystem::path Root() const { return dir_.Path() / "mnt"; }

private:
    TempFolder dir_;
    std::string unmount_;  // the command that unmounts it
    std::string lazyUnmount_;  // ... and the one that detaches it even while busy
};
