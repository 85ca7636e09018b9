#include "app/saving/CopyControl.h"

namespace {

thread_local CopyControl* current = nullptr;

}  // namespace

CopyControl* CurrentCopyControl() { return current; }

ScopedCopyControl::ScopedCopyControl(CopyControl& control) : previous_(current) { current = &control; }

ScopedCopyControl::~ScopedCopyControl() { current = previous_; }
