/*
 * Exercises the Windows-style calls for global memory, storage media, GDI handles and clipboard
 * formats by making real handles and reading back what the calls report. Blocks are followed from
 * allocation through locking to freeing, with the lock count seen only through what GlobalUnlock
 * returns. Media are then released with and without an owner, bitmap handles are turned back into
 * images to see whether they still live and which colours apply, and format names are turned into
 * ids.
 */
#include "platform/winapi/Clipboard.h"
#include "platform/x11/GdiBitmaps.h"
#include "platform/winapi/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, BlockKeepsItsSizeAndBytesAcrossLocks)
{
    HGLOBAL block = GlobalAlloc(GHND, 5);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 5u);
    auto* bytes = static_cast<char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, 5), std::string(5, '\0'));  // GHND zero-fills
    std::memcpy(bytes, "hello", 5);
    EXPECT_EQ(GlobalUnlock(block), FALSE);  // no lock left

    // The lock taken inside this expression is not given back, so the next line's is the second:
    // the two unlocks below take the count from 2 to 1 and from 1 to 0.
    EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(block)), 5), "hello");
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_EQ(GlobalUnlock(block), TRUE);  // one lock still held
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, NullAndForeignHandlesAreRefused)
{
    // A non-null address that GlobalAlloc never returned, so the calls must recognise their own
    // blocks and not merely test for null.
    int notABlock[8] = {};
    for (HGLOBAL handle : {static_cast<HGLOBAL>(nullptr), static_cast<HGLOBAL>(notABlock)}) {
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalUnlock(handle), FALSE);
    }
}

TEST(GlobalMemory, EmptyBlockIsValid)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_EQ(GlobalSize(block), 0u);
    // The size alone cannot tell an empty block from a refused handle, as both report 0; the
    // non-null lock can.
    EXPECT_NE(GlobalLock(block), nullptr);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(GlobalFromBytes, CopiesEveryByteIntoAnUnlockedBlockOfItsOwn)
{
    // The first input has a zero as its second byte, so a copy that stopped at a terminator would
    // give size 1 instead of 4. The empty one must still give a real block.
    for (const std::string& bytes : {std::string("a\0b\xFF", 4), std::string()}) {
        HGLOBAL block = platform::GlobalFromBytes(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), bytes.size());
        const auto* held = static_cast<const char*>(GlobalLock(block));
        EXPECT_NE(held, bytes.data());
        EXPECT_EQ(std::string(held, GlobalSize(block)), bytes);
        EXPECT_EQ(GlobalUnlock(block), FALSE);  // only the lock taken here was held
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

class CountingOwner : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    // Counts calls, not references, and deletes nothing, so an owner can live on the test's stack.
    ULONG Release() override { return static_cast<ULONG>(++releases); }
    int releases = 0;
};

TEST(ReleaseStgMedium, GivesAMediumWithAnOwnerBackToItInsteadOfFreeing)
{
    CountingOwner owner;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    medium.pUnkForRelease = &owner;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(owner.releases, 1);
    EXPECT_EQ(GlobalSize(block), 3u);  // the owner's to free
    EXPECT_EQ(medium.tymed, TYMED_NULL);
    EXPECT_EQ(medium.hGlobal, nullptr);
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    GlobalFree(block);
}

TEST(ReleaseStgMedium, FreesGlobalMemoryAndGdiObjectsAndEmptiesTheMedium)
{
    STGMEDIUM global{};
    global.tymed = TYMED_HGLOBAL;
    global.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
    ReleaseStgMedium(&global);
    EXPECT_EQ(global.tymed, TYMED_NULL);
    EXPECT_EQ(global.hGlobal, nullptr);

    QImage image(2, 2, QImage::Format_RGB32);
    // Kept in a local because ReleaseStgMedium clears the medium's field, and the last two checks
    // need the old handle.
    HBITMAP bitmap = CreateBitmapHandle(image);
    STGMEDIUM gdi{};
    gdi.tymed = TYMED_GDI;
    gdi.hBitmap = bitmap;
    ReleaseStgMedium(&gdi);
    EXPECT_EQ(gdi.hBitmap, nullptr);
    EXPECT_TRUE(platform::ImageFromBitmapHandle(bitmap, nullptr).isNull());  // the handle is gone
    EXPECT_EQ(DeleteObject(bitmap), FALSE);
}

TEST(GdiObjects, PaletteColoursAnIndexedBitmap)
{
    QImage indexed(1, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0)});
    indexed.setPixel(0, 0, 0);
    HBITMAP bitmap = CreateBitmapHandle(indexed);
    // Index 0 is black in the bitmap's own table and red in this palette, so the single pixel
    // shows which of the two was used.
    HPALETTE palette = CreatePaletteHandle({qRgb(255, 0, 0)});
    EXPECT_EQ(platform::ImageFromBitmapHandle(bitmap, palette).pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(platform::ImageFromBitmapHandle(bitmap, nullptr).pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(platform::ImageFromBitmapHandle(palette, nullptr).isNull());  // a palette is no bitmap
    DeleteObject(bitmap);
    DeleteObject(palette);
}

TEST(RegisterClipboardFormat, SameNameSameIdAcrossCaseDifferentNamesDifferentIds)
{
    UINT url = RegisterClipboardFormatA("UniformResourceLocator");
    UINT html = RegisterClipboardFormatA("HTML Format");
    // Registered formats start at 0xC000, above predefined ones such as CF_TEXT; 0 is the failure
    // answer, expected below for an empty and a null name.
    EXPECT_GE(url, 0xC000u);
    EXPECT_GE(html, 0xC000u);
    EXPECT_NE(url, html);
    EXPECT_EQ(RegisterClipboardFormatA("UniformResourceLocator"), url);
    EXPECT_EQ(RegisterClipboardFormatA("html format"), html);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);
}

}  // namespace
