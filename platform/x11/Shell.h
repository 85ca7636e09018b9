#pragma once
// Opening a document or address the way the desktop does.
#include <cstdint>

#include "platform/winapi/ComTypes.h"

using HINSTANCE = std::intptr_t;

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Answers a value greater than 32 on success.
constexpr HINSTANCE SE_ERR_NOASSOC = 31;
constexpr HINSTANCE SE_ERR_FILE_NOT_FOUND = 2;

// Only the verb "open": file is an address or a path in the system code page, opened with
// QDesktopServices::openUrl. owner, parameters, directory and show mode are not used.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);
