#pragma once
// Whether a program is still at work in a folder tree: it holds one of the tree's files open
// for writing, or one of its folders open or as its working folder. Files are known by device
// and inode, so a tree reached through a symbolic link is recognised as well.
#include <sys/types.h>

#include <functional>
#include <vector>

struct HeldInTreeQuery {
    dev_t device = 0;
    // Whether the inode belongs to the tree, and whether it is a folder there.
    std::function<bool(ino_t inode, bool folder)> inTree;
    // This process's own descriptors of the tree's folders (its lock, say), which do not count.
    std::vector<int> ownFolderDescriptors;
};

// Looks through the descriptors of every process /proc lets this user see.
bool HeldInTree(const HeldInTreeQuery& query);
