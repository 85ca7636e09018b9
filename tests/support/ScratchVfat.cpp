/*
 * Formats a 32 MB image file and mounts it, trying the kernel first. The unmount command is stored
 * only after a mount succeeds, so it also serves as the mounted flag. The destructor unmounts
 * before the folder member is destroyed and removes the files.
 */
#include "support/ScratchVfat.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

ScratchVfat::ScratchVfat(Driver driver)
{
    const std::string image = (dir_.Path() / "fat.img").string();
    const std::string mount = Root().string();
    std::filesystem::create_directory(Root());
    if (!Run("truncate -s 32M '" + image + "' && mkfs.vfat '" + image + "'"))
        return;
    if (Run("mount -t vfat -o loop '" + image + "' '" + mount + "'"))
        unmount_ = "umount '" + mount + "'", lazyUnmount_ = "umount -l '" + mount + "'";
    else if (driver == Driver::KernelOrFuse && Run("fusefat -o rw+ '" + image + "' '" + mount + "'"))
        unmount_ = "fusermount -u '" + mount + "'", lazyUnmount_ = "fusermount -u -z '" + mount + "'";
}

ScratchVfat::~ScratchVfat()
{
    if (!Mounted())
        return;
    // FUSE hears of closed files a moment later; until then the mount is busy.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Fifty tries 100 ms apart give a busy mount about five seconds before the lazy unmount.
        if (Run(unmount_))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Run(lazyUnmount_);
}
