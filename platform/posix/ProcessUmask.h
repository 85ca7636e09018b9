#pragma once
// The process's file creation mask, read once without changing it: setting it to learn it
// would, for that moment, let files created by other threads be made with no mask at all.
#include <sys/types.h>

namespace platform {

mode_t ProcessUmask();

}  // namespace platform
