#pragma once
// Global-memory blocks: the storage of a data object's HGLOBAL media.
#include "platform/winapi/ComTypes.h"

#include <cstdint>
#include <string_view>

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Answers nullptr when freed.
HGLOBAL GlobalFree(HGLOBAL block);

// Frees what the medium holds (or releases pUnkForRelease instead) and empties it.
void ReleaseStgMedium(STGMEDIUM* medium);

namespace platform {

// A number no other block of the process ever had (0 for a handle that is no block), so a
// reader can tell a new block from a freed one that had the same address.
std::uint64_t GlobalSerial(HGLOBAL block);

// A fresh GMEM_MOVEABLE block holding a copy of the bytes; nullptr when out of memory.
HGLOBAL GlobalFromBytes(std::string_view bytes);

}  // namespace platform
