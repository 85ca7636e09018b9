#pragma once
// Some file systems (FAT through FUSE among them) lose what a folder holds when the folder is
// renamed: the folder arrives under its new name, empty. A folder built under a hidden name and
// then published must be built in place on those.
namespace platform {

// Whether renaming a folder in the folder dirFd loses the folder's contents. File systems of
// the kernel's own keep them; a FUSE one is tried with a hidden folder holding one empty file,
// once per device while the program runs, or again when askAgain (another file system may
// have come under the same device number).
bool RenamesLoseFolderContents(int dirFd, bool askAgain = false);

}  // namespace platform
