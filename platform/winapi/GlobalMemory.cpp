#include "platform/winapi/GlobalMemory.h"

#include "platform/winapi/GdiObjects.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A block carries a mark so that a stray pointer handed in as a handle is refused, not used.
constexpr std::uint32_t kBlockMark = 0x474D454D;

struct GlobalBlock {
    std::uint32_t mark;
    // A lent block may be locked by readers on several threads at once.
    std::atomic<std::uint32_t> locks;
    std::size_t size;
    std::uint64_t serial;
    alignas(std::max_align_t) unsigned char data[1];
};

GlobalBlock* BlockOf(HGLOBAL handle)
{
    auto* block = static_cast<GlobalBlock*>(handle);
    return block && block->mark == kBlockMark ? block : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    void* raw = std::malloc(offsetof(GlobalBlock, data) + (bytes ? bytes : 1));
    if (!raw)
        return nullptr;
    auto* block = new (raw) GlobalBlock;
    block->mark = kBlockMark;
    block->locks = 0;
    block->size = bytes;
    static std::atomic<std::uint64_t> serials{0};
    block->serial = ++serials;
    if (flags & GMEM_ZEROINIT)
        std::memset(block->data, 0, bytes);
    return block;
}

void* GlobalLock(HGLOBAL handle)
{
    GlobalBlock* block = BlockOf(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    GlobalBlock* block = BlockOf(handle);
    if (!block)
        return FALSE;
    std::uint32_t locks = block->locks;
    do {
        if (locks == 0)
            return FALSE;
    } while (!block->locks.compare_exchange_weak(locks, locks - 1));
    return locks > 1 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL handle)
{
    GlobalBlock* block = BlockOf(handle);
    return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    GlobalBlock* block = BlockOf(handle);
    if (!block)
        return handle;
    block->mark = 0;
    std::free(block);
    return nullptr;
}

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else if (medium->tymed == TYMED_HGLOBAL) {
        GlobalFree(medium->hGlobal);
    } else if (medium->tymed == TYMED_GDI) {
        DeleteObject(medium->hBitmap);
    }
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

namespace platform {

std::uint64_t GlobalSerial(HGLOBAL handle)
{
    GlobalBlock* block = BlockOf(handle);
    return block ? block->serial : 0;
}

HGLOBAL GlobalFromBytes(std::string_view bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block) {
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(GlobalLock(block)));
        GlobalUnlock(block);
    }
    return block;
}

}  // namespace platform
