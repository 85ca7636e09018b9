#pragma once
// Registered clipboard formats: one process-wide table, the same name always gives
// the same id (0xC000 and above); names compare without regard to case.
#include "platform/winapi/ComTypes.h"

UINT RegisterClipboardFormatA(const char* name);
