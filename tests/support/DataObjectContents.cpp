/*
 * Reads a data object through its COM calls for tests, copying what it gets into plain C++ values
 * and handing the enumerator or medium back before returning.
 */
#include "support/DataObjectContents.h"

#include <gtest/gtest.h>

#include "platform/winapi/GlobalMemory.h"

std::vector<FORMATETC> ListedFormats(IDataObject& data)
{
    IEnumFORMATETC* entries = nullptr;
    EXPECT_EQ(data.EnumFormatEtc(DATADIR_GET, &entries), S_OK);
    std::vector<FORMATETC> listed;
    FORMATETC entry{};
    while (entries && entries->Next(1, &entry, nullptr) == S_OK)
        listed.push_back(entry);
    if (entries)
        entries->Release();
    return listed;
}

std::optional<std::string> GlobalBytes(IDataObject& data, CLIPFORMAT format)
{
    FORMATETC entry{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data.GetData(&entry, &medium) != S_OK)
        return std::nullopt;
    // Sized by GlobalSize, so zero bytes inside survive; the copy must be made before
    // ReleaseStgMedium, which may free the block.
    std::string bytes(static_cast<const char*>(GlobalLock(medium.hGlobal)), GlobalSize(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return bytes;
}
