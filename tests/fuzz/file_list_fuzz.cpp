// A file-list (DROPFILES) block as a drop hands it over, read as the drop target reads it.
#include <cstring>

#include "FuzzInput.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/ShellDrop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return 0;
    if (void* bytes = GlobalLock(block)) {
        if (size)
            std::memcpy(bytes, data, size);
        GlobalUnlock(block);
    }
    const UINT count = DragQueryFileA(block, 0xFFFFFFFF, nullptr, 0);
    char name[MAX_PATH];
    for (UINT i = 0; i < count && i < 10000; ++i) {
        const UINT length = DragQueryFileA(block, i, nullptr, 0);
        DragQueryFileA(block, i, name, sizeof name);
        if (length > 0 && DragQueryFileA(block, i, name, 3) > 2)
            __builtin_trap();  // a short buffer is never overrun
    }
    DragQueryFileA(block, count, name, sizeof name);
    GlobalFree(block);
    return 0;
}
