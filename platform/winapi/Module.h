#pragma once
// The running module and the system's language.
#include "platform/winapi/ComTypes.h"

using HMODULE = void*;
using LANGID = WORD;

// The running executable's file as "/proc/self/exe" into buffer; module must be nullptr (the executable).
// Answers the length copied; a path that does not fit is cut to size - 1 characters and answers size.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);

// The language of the locale (LC_ALL, LC_MESSAGES or LANG, the first one set) as a Windows
// language identifier: zh_CN 0x0804, zh_TW 0x0404, en_US 0x0409, ...; C and POSIX are en_US.
LANGID GetSystemDefaultLangID();
