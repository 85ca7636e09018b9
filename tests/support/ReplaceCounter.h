#pragma once
// Counts the files renamed onto a name in a folder (inotify): one per replace of that file, as
// a safe save does it.
#include <string>

class ReplaceCounter {
public:
    explicit ReplaceCounter(const std::string& folder);
    ~ReplaceCounter();
    ReplaceCounter(const ReplaceCounter&) = delete;
    ReplaceCounter& operator=(const ReplaceCounter&) = delete;

    // Renames onto name since the counter was made.
    int Count(const std::string& name);

private:
    int fd_;
    int count_ = 0;
};
