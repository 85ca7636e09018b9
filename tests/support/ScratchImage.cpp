#include "support/ScratchImage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The first line a command prints; empty when it fails.
std::string FirstLine(const std::string& command)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const bool ok = ::pclose(pipe) == 0;
    std::string text = read && ok ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool Quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

bool ScratchImage::Run(const std::string& command, const std::string& what)
{
    const std::string log = (dir_.Path() / "log").string();
    if (std::system((command + " >" + Quoted(log) + " 2>&1").c_str()) == 0)
        return true;
    std::string said = ReadFileBytes(log);
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    whyNot_ = what + " failed" + (said.empty() ? "" : ": " + said);
    return false;
}

ScratchImage::ScratchImage(Kind kind)
{
    const std::string image = Quoted((dir_.Path() / "disk.img").string());
    const std::string mount = Quoted(Root().string());
    std::filesystem::create_directory(Root());
    switch (kind) {
    case Kind::Btrfs:
        // Btrfs wants some room for its metadata; the image stays sparse.
        if (Run("truncate -s 256M " + image + " && mkfs.btrfs -q " + image, "mkfs.btrfs") &&
            Run("mount -t btrfs -o loop " + image + " " + mount, "mounting a Btrfs image through a loop device"))
            unmount_ = "umount " + mount, lazyUnmount_ = "umount -l " + mount;
        break;
    case Kind::Xfs:
        // XFS wants 300 MiB at least; reflinks are the default since xfsprogs 5.1, asked for anyway.
        if (Run("truncate -s 320M " + image + " && mkfs.xfs -q -m reflink=1 " + image, "mkfs.xfs") &&
            Run("mount -t xfs -o loop " + image + " " + mount, "mounting an XFS image through a loop device"))
            unmount_ = "umount " + mount, lazyUnmount_ = "umount -l " + mount;
        break;
    case Kind::ExfatFuse:
        // The exFAT driver runs as root on a block device only (fuseblk).
        if (Run("truncate -s 64M " + image + " && mkfs.exfat " + image, "mkfs.exfat")) {
            loopDevice_ = FirstLine("losetup -f --show " + image);
            if (loopDevice_.empty())
                whyNot_ = "no loop device for the exFAT image";
            else if (Run("mount.exfat-fuse " + loopDevice_ + " " + mount, "mount.exfat-fuse"))
                unmount_ = "fusermount -u " + mount, lazyUnmount_ = "fusermount -u -z " + mount;
        }
        break;
    case Kind::NtfsFuse:
        if (Run("truncate -s 64M " + image + " && mkfs.ntfs -q -F -f " + image, "mkfs.ntfs") &&
            Run("ntfs-3g " + image + " " + mount, "ntfs-3g"))
            unmount_ = "fusermount -u " + mount, lazyUnmount_ = "fusermount -u -z " + mount;
        break;
    case Kind::FatFuse:
        if (Run("truncate -s 32M " + image + " && mkfs.vfat " + image, "mkfs.vfat") &&
            Run("fusefat -o rw+ " + image + " " + mount, "fusefat"))
            unmount_ = "fusermount -u " + mount, lazyUnmount_ = "fusermount -u -z " + mount;
        break;
    }
}

ScratchImage::~ScratchImage()
{
    if (Mounted()) {
        // FUSE hears of closed files a moment later; until then the mount is busy.
        bool unmounted = false;
        for (int attempt = 0; attempt < 50 && !unmounted; ++attempt) {
            unmounted = Quiet(unmount_);
            if (!unmounted)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!unmounted)
            Quiet(lazyUnmount_);
    }
    if (!loopDevice_.empty())
        Quiet("losetup -d " + loopDevice_);
}
