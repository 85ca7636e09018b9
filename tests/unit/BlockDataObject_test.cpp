/*
 * Checks the reference counting and block ownership of a data object that offers global memory
 * blocks by clipboard format. Blocks given to Add are lent out with a reference to the object,
 * while formats named with Promise are produced by Render at each request and belong to the
 * caller. A derived test object counts renders and reports its own destruction, which makes both
 * rules visible. Objects are made with new and end with their last Release, so every test gives up
 * its own reference and releases the media it fetched.
 */
#include "platform/winapi/BlockDataObject.h"

#include "platform/winapi/GlobalMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DataObjectContents.h"

using platform::BlockDataObject;

namespace {

// A format promised without a block: its medium comes from Render, or none at all.
class PromisingObject final : public BlockDataObject {
public:
    PromisingObject(CLIPFORMAT promised, bool renders) : promised_(promised), renders_(renders)
    {
        // The length 5 takes in the terminating NUL. This block is added before the promise, so it
        // is listed at index 0 and the promised format at index 1.
        Add(CF_TEXT, std::string("text", 5));
        Promise(promised);
    }
    int renders = 0;
    // Optional; it points to a flag in the test, which can still be read once the object is gone.
    bool* destroyed = nullptr;

private:
    // Private, so the object cannot live on the stack or be deleted directly; Release has to end
    // it.
    ~PromisingObject() override
    {
        if (destroyed)
            *destroyed = true;
    }
    HGLOBAL Render(CLIPFORMAT format) override
    {
        // Counted before the format is looked at, so a request wrongly sent here for an added
        // block would show too.
        ++renders;
        if (format != promised_)
            return BlockDataObject::Render(format);
        // A null handle makes GetData fail with E_FAIL.
        return renders_ ? platform::GlobalFromBytes("rendered") : nullptr;
    }

    CLIPFORMAT promised_;
    bool renders_;
};

// Returns an empty string when a failure is expected, leaving the medium alone. Otherwise the
// bytes are copied by GlobalSize, not up to the first NUL, and the medium is released.
std::string Fetch(IDataObject& object, CLIPFORMAT format, HRESULT expected = S_OK)
{
    FORMATETC entry{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    EXPECT_EQ(object.GetData(&entry, &medium), expected) << format;
    if (expected != S_OK)
        return {};
    EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
    std::string bytes(static_cast<const char*>(GlobalLock(medium.hGlobal)), GlobalSize(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return bytes;
}

TEST(BlockDataObject, ListsFormatsInTheOrderAddedAsContentIndexMinusOneGlobalMemory)
{
    auto* object = new BlockDataObject;
    object->Add(CF_UNICODETEXT, "u");
    object->Add(CF_TEXT, "t");
    object->Add(CF_HDROP, "");
    const std::vector<FORMATETC> listed = ListedFormats(*object);
    ASSERT_EQ(listed.size(), 3u);
    const CLIPFORMAT order[] = {CF_UNICODETEXT, CF_TEXT, CF_HDROP};
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].cfFormat, order[i]);
        EXPECT_EQ(listed[i].ptd, nullptr);
        EXPECT_EQ(listed[i].dwAspect, DVASPECT_CONTENT);
        EXPECT_EQ(listed[i].lindex, -1);
        EXPECT_EQ(listed[i].tymed, TYMED_HGLOBAL);
    }
    IEnumFORMATETC* kept = nullptr;
    ASSERT_EQ(object->EnumFormatEtc(DATADIR_GET, &kept), S_OK);
    // Starts out non-null, so the null check below proves that the refused call cleared it. The
    // real enumerator stays in kept, to be released.
    IEnumFORMATETC* entries = kept;
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_SET, &entries), E_NOTIMPL);
    EXPECT_EQ(entries, nullptr);
    kept->Release();
    object->Release();
}

TEST(BlockDataObject, AddedBlocksAreLentHeldThroughTheObjectNotCopied)
{
    bool destroyed = false;
    auto* object = new PromisingObject(CF_DIB, true);
    object->destroyed = &destroyed;
    // The explicit length keeps the NUL in the middle, which a plain literal would cut off.
    const std::string bytes("a\0b", 3);
    object->Add(CF_HDROP, bytes);
    HGLOBAL taken = platform::GlobalFromBytes("taken");
    // The handle itself is handed over, so the test does not free it; the same handle comes back
    // from GetData below.
    object->Add(CF_UNICODETEXT, taken);
    EXPECT_EQ(Fetch(*object, CF_HDROP), bytes);
    EXPECT_EQ(Fetch(*object, CF_UNICODETEXT), "taken");

    FORMATETC entry{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM first{}, second{}, given{};
    ASSERT_EQ(object->GetData(&entry, &first), S_OK);
    ASSERT_EQ(object->GetData(&entry, &second), S_OK);
    EXPECT_EQ(first.hGlobal, second.hGlobal);
    // With pUnkForRelease set, ReleaseStgMedium releases the object instead of freeing the block,
    // so the other media stay valid.
    EXPECT_EQ(first.pUnkForRelease, static_cast<IUnknown*>(object));
    entry.cfFormat = CF_UNICODETEXT;
    ASSERT_EQ(object->GetData(&entry, &given), S_OK);
    EXPECT_EQ(given.hGlobal, taken);

    // The media keep the object, and so their block, after its maker lets go.
    object->Release();
    ReleaseStgMedium(&first);
    ReleaseStgMedium(&given);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(second.hGlobal)), GlobalSize(second.hGlobal)), bytes);
    GlobalUnlock(second.hGlobal);
    ReleaseStgMedium(&second);
    EXPECT_TRUE(destroyed);
}

// The answers to entries listed otherwise are checked through MimeDataObject.
TEST(BlockDataObject, RefusesMissingArguments)
{
    auto* object = new BlockDataObject;
    object->Add(CF_TEXT, "t");
    FORMATETC entry{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    EXPECT_EQ(object->QueryGetData(nullptr), E_INVALIDARG);
    EXPECT_EQ(object->GetData(nullptr, &medium), E_INVALIDARG);
    EXPECT_EQ(object->GetData(&entry, nullptr), E_INVALIDARG);
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
    object->Release();
}

TEST(BlockDataObject, PromisedFormatIsListedInOrderAndRenderedOnEveryRequest)
{
    auto* object = new PromisingObject(CF_DIB, true);
    const std::vector<FORMATETC> listed = ListedFormats(*object);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].cfFormat, CF_DIB);
    // Listing the formats must not render the promised one.
    EXPECT_EQ(object->renders, 0);
    EXPECT_EQ(Fetch(*object, CF_DIB), std::string("rendered"));
    EXPECT_EQ(Fetch(*object, CF_DIB), std::string("rendered"));
    EXPECT_EQ(Fetch(*object, CF_TEXT), std::string("text", 5));
    // The two CF_DIB fetches make 2; the CF_TEXT fetch would have made it 3 had it reached Render.
    EXPECT_EQ(object->renders, 2) << "an added block is lent, never rendered";

    // A rendered medium is the caller's own.
    FORMATETC entry{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM first{}, second{};
    ASSERT_EQ(object->GetData(&entry, &first), S_OK);
    ASSERT_EQ(object->GetData(&entry, &second), S_OK);
    // Both media are held at once, so differing handles mean separate blocks and not a freed one
    // used again. The null pUnkForRelease makes ReleaseStgMedium free the memory itself.
    EXPECT_NE(first.hGlobal, second.hGlobal);
    EXPECT_EQ(first.pUnkForRelease, nullptr);
    ReleaseStgMedium(&first);
    ReleaseStgMedium(&second);
    object->Release();
}

TEST(BlockDataObject, PromiseThatCannotBeRenderedFailsGetDataButStaysListed)
{
    auto* object = new PromisingObject(CF_HDROP, false);
    Fetch(*object, CF_HDROP, E_FAIL);
    FORMATETC entry{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The query still succeeds after the failed fetch, so a caller must be ready for GetData to
    // fail on a listed format.
    EXPECT_EQ(object->QueryGetData(&entry), S_OK);
    object->Release();
}

TEST(BlockDataObject, AnswersForIUnknownAndIDataObjectAndGoesWithItsLastReference)
{
    bool destroyed = false;
    auto* object = new PromisingObject(CF_DIB, true);
    object->destroyed = &destroyed;
    // Each successful query adds a reference: 1 from new plus 2 here makes 3, and the AddRef below
    // returns 4.
    for (const IID& iid : {IID_IUnknown, IID_IDataObject}) {
        void* out = nullptr;
        EXPECT_EQ(object->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<IDataObject*>(object));
    }
    // Non-null at first, to show that an unsupported interface clears the output.
    void* out = object;
    EXPECT_EQ(object->QueryInterface(IID_IEnumFORMATETC, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IDataObject, nullptr), E_POINTER);

    EXPECT_EQ(object->AddRef(), 4u);
    for (ULONG left : {3u, 2u, 1u})
        EXPECT_EQ(object->Release(), left);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

}  // namespace
