#include "support/ScratchVfat.h"

#include <cstdlib>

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
        unmount_ = "umount '" + mount + "'";
    else if (driver == Driver::KernelOrFuse && Run("fusefat -o rw+ '" + image + "' '" + mount + "'"))
        unmount_ = "fusermount -u '" + mount + "'";
}

ScratchVfat::~ScratchVfat()
{
    if (Mounted())
        Run(unmount_);
}
