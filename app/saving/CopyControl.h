#pragma once
// A long save is watched and stopped from outside through a control installed on the thread
// that saves: every file copy made on that thread reports its bytes to it and stops between
// chunks once it is cancelled, so the copying code needs no extra parameters.
#include <cstddef>
#include <cstdint>
#include <exception>

class CopyControl {
public:
    virtual ~CopyControl() = default;
    // Asked before a copy begins and between its chunks.
    virtual bool Cancelled() const = 0;
    // Told after each chunk how many more bytes were copied.
    virtual void Copied(std::uint64_t bytes) = 0;
    // Told once per regular file whose copy ended, written or not.
    virtual void FileEnded() = 0;
};

// The calling thread's control; nullptr when none is installed.
CopyControl* CurrentCopyControl();

// Installs a control on the calling thread for its own lifetime.
class ScopedCopyControl {
public:
    explicit ScopedCopyControl(CopyControl& control);
    ~ScopedCopyControl();
    ScopedCopyControl(const ScopedCopyControl&) = delete;
    ScopedCopyControl& operator=(const ScopedCopyControl&) = delete;

private:
    CopyControl* previous_;
};

// Raised by a step that stops because its drop was cancelled; the files finished stay.
class SaveCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the save was cancelled"; }
};

// Raises SaveCancelled when the calling thread's control has been cancelled.
void StopIfCancelled();

// Asks StopIfCancelled once for every few megabytes passed, for steps that write what they
// make piece by piece.
class CancelPoint {
public:
    void Passed(std::size_t bytes);

private:
    std::size_t sinceAsked_ = 0;
};
