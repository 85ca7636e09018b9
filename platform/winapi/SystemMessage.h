#pragma once
// The system's texts for status codes, the local heap they are handed out on, and the debugger break.
#include "platform/winapi/ComTypes.h"

#include <cstdarg>

using HLOCAL = void*;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD LANG_USER_DEFAULT = 0x0400;

// Only the statuses this program can meet have a text; for any other the call answers 0.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really a char** that receives a LocalAlloc'ed
// text (free it with LocalFree); otherwise the text is copied into buffer (size bytes, NUL included).
// Answers the text's length without its NUL, or 0 when there is no text or it does not fit.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer, DWORD size,
                     va_list* arguments);

HLOCAL LocalFree(HLOCAL memory);

// Stops in the debugger when one is attached; without one it does nothing.
void DebugBreak();
