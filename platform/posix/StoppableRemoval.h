#pragma once
// Removing a big tree takes seconds; one that may be left for later is removed only as long as
// its owner can wait.
#include <functional>
#include <string>

namespace platform {

// Removes the file, link or folder name in dirFd with everything in it, following no link, until
// stop() turns true (asked before each entry). Answers whether it is gone.
bool RemoveTreeUnlessStopped(int dirFd, const std::string& name, const std::function<bool()>& stop) noexcept;

}  // namespace platform
