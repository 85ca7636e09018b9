#include "support/ScratchImage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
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

// How each kind is made and mounted. The kernel's file systems go through a loop mount; the FUSE
// drivers mount the image itself, or a loop device where the driver wants a block device.
enum class MountWay { KernelLoop, Fuse, FuseOnLoopDevice };
struct Recipe {
    const char* name;
    const char* size;
    const char* mkfs;    // the command, before the image's name
    const char* driver;  // the kernel's name of the file system, or the FUSE program and its options
    MountWay way;
};

Recipe RecipeOf(ScratchImage::Kind kind)
{
    switch (kind) {
    case ScratchImage::Kind::Btrfs:  // some room for its metadata; the image stays sparse
        return {"Btrfs", "256M", "mkfs.btrfs -q", "btrfs", MountWay::KernelLoop};
    case ScratchImage::Kind::Xfs:  // 300 MiB at least; reflinks are the default since xfsprogs 5.1, asked for anyway
        return {"XFS", "320M", "mkfs.xfs -q -m reflink=1", "xfs", MountWay::KernelLoop};
    case ScratchImage::Kind::ExfatFuse:  // the driver runs as root on a block device only (fuseblk)
        return {"exFAT", "64M", "mkfs.exfat", "mount.exfat-fuse", MountWay::FuseOnLoopDevice};
    case ScratchImage::Kind::NtfsFuse:
        return {"NTFS", "64M", "mkfs.ntfs -q -F -f", "ntfs-3g", MountWay::Fuse};
    case ScratchImage::Kind::FatFuse:
        return {"FAT", "32M", "mkfs.vfat", "fusefat -o rw+", MountWay::Fuse};
    }
    return {};
}

// The program's name, for messages: the first word.
std::string Program(std::string_view command) { return std::string(command.substr(0, command.find(' '))); }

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
    const Recipe recipe = RecipeOf(kind);
    const std::string image = Quoted((dir_.Path() / "disk.img").string());
    const std::string mount = Quoted(Root().string());
    std::filesystem::create_directory(Root());
    if (!Run(std::string("truncate -s ") + recipe.size + " " + image + " && " + recipe.mkfs + " " + image,
             Program(recipe.mkfs)))
        return;
    switch (recipe.way) {
    case MountWay::KernelLoop:
        if (Run(std::string("mount -t ") + recipe.driver + " -o loop " + image + " " + mount,
                std::string("mounting the ") + recipe.name + " image through a loop device"))
            unmount_ = "umount " + mount, lazyUnmount_ = "umount -l " + mount;
        return;
    case MountWay::FuseOnLoopDevice:
        loopDevice_ = FirstLine("losetup -f --show " + image);
        if (loopDevice_.empty()) {
            whyNot_ = std::string("no loop device for the ") + recipe.name + " image";
            return;
        }
        MountFuse(recipe.driver, loopDevice_, mount);
        return;
    case MountWay::Fuse:
        MountFuse(recipe.driver, image, mount);
        return;
    }
}

void ScratchImage::MountFuse(const std::string& driver, const std::string& source, const std::string& mount)
{
    if (Run(driver + " " + source + " " + mount, Program(driver)))
        unmount_ = "fusermount -u " + mount, lazyUnmount_ = "fusermount -u -z " + mount;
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
