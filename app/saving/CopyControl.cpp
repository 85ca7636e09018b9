#include "app/saving/CopyControl.h"

namespace {

thread_local CopyControl* current = nullptr;

// A few milliseconds of writing: often enough for a prompt stop, rare enough to cost nothing.
constexpr std::size_t kAskEvery = std::size_t{4} << 20;

}  // namespace

CopyControl* CurrentCopyControl() { return current; }

ScopedCopyControl::ScopedCopyControl(CopyControl& control) : previous_(current) { current = &control; }

ScopedCopyControl::~ScopedCopyControl() { current = previous_; }

void StopIfCancelled()
{
    if (current && current->Cancelled())
        throw SaveCancelled();
}

void CancelPoint::Passed(std::size_t bytes)
{
    sinceAsked_ += bytes;
    if (sinceAsked_ < kAskEvery)
        return;
    sinceAsked_ = 0;
    StopIfCancelled();
}
