#pragma once
// Version resource functions over the version block that an executable carries in its ELF
// section kVersionSection (platform/winapi/VersionBlock.h). File names are 8-bit text used as the path.
#include "platform/winapi/ComTypes.h"

// The fixed part of a version block, under the root ("\\").
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VFT_APP = 0x1;

// Size of the file's version block as GetFileVersionInfoA delivers it; 0 when the file is
// missing or carries no readable block. *handle is set to 0.
DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle);
// Copies the block into data (len bytes); FALSE when there is none or it does not fit.
// Text values arrive in the system code page.
BOOL GetFileVersionInfoA(const char* fileName, DWORD handle, DWORD len, void* data);
// Finds a value by its path: "\\" (VS_FIXEDFILEINFO), "\\VarFileInfo\\Translation" (pairs of
// 16-bit language and code page), "\\StringFileInfo\\080403A8\\ProductName" (a NUL-terminated text).
// *buffer points into block; *len is the value's size in bytes (texts count their NUL).
BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* len);
