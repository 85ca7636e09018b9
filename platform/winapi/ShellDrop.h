#pragma once
// The DROPFILES block of a CF_HDROP medium: this header, then the paths, each ended by NUL,
// the list ended by one more NUL; wide (UTF-16) paths when fWide is set.
#include "platform/winapi/ComTypes.h"

struct DROPFILES {
    DWORD pFiles;  // offset of the path list from the start of the block
    POINTL pt;
    BOOL fNC;
    BOOL fWide;
};

constexpr UINT MAX_PATH = 260;
// What a Linux path may take, its NUL included; file lists carry paths up to this.
constexpr UINT PATH_MAX_BYTES = 4096;

// iFile 0xFFFFFFFF answers the number of paths. Otherwise copies path iFile into buffer
// (at most cch − 1 characters and a NUL; a longer path is cut) and answers the characters copied;
// with a null buffer answers the path's length. Reading the paths in order costs time linear in
// the block's size.
UINT DragQueryFileA(HDROP drop, UINT iFile, char* buffer, UINT cch);

#include <string>
#include <vector>

namespace platform {

// The bytes of a CF_HDROP block listing the paths, 8-bit in the system code page or,
// with wide set, converted to UTF-16.
std::string DropFilesBytes(const std::vector<std::string>& paths, bool wide = false);
// The same block in global memory.
HGLOBAL CreateDropFiles(const std::vector<std::string>& paths, bool wide = false);
// Every path the block lists, whole whatever its length (a cut path could name another file);
// empty names are left out.
std::vector<std::string> DropFilePaths(HDROP drop);

}  // namespace platform
