/*
 * Drives a FORMATETC enumerator over three fixed entries and checks its results, its position and
 * its reference count. Position is observed through the format that the next fetch returns, so
 * calls within a test depend on the ones before them. Each test creates the enumerator with new
 * and gives it up through Release.
 */
#include "platform/winapi/FormatEtcEnumerator.h"

#include <gtest/gtest.h>

#include <vector>

using platform::FormatEtcEnumerator;

namespace {

std::vector<FORMATETC> ThreeEntries()
{
    return {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
            {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI},
            {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
}

TEST(FormatEtcEnumerator, HandsOutTheEntriesAsGivenAndSaysWhenItRanShort)
{
    auto* entries = new FormatEtcEnumerator(ThreeEntries());
    FORMATETC batch[4]{};
    // Starts at a value no fetch here can give, so a count left unwritten shows up.
    ULONG fetched = 99;
    EXPECT_EQ(entries->Next(2, batch, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(batch[1].cfFormat, CF_BITMAP);
    EXPECT_EQ(batch[1].tymed, TYMED_GDI);
    // Two are asked for but only the third entry remains, hence S_FALSE with a count of 1.
    EXPECT_EQ(entries->Next(2, batch, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(batch[0].cfFormat, CF_HDROP);
    EXPECT_EQ(entries->Next(1, batch, nullptr), S_FALSE);
    EXPECT_EQ(entries->Reset(), S_OK);
    EXPECT_EQ(entries->Skip(3), S_OK);
    EXPECT_EQ(entries->Skip(1), S_FALSE);
    entries->Release();
}

TEST(FormatEtcEnumerator, RefusesMissingOutputs)
{
    auto* entries = new FormatEtcEnumerator(ThreeEntries());
    FORMATETC batch[2]{};
    EXPECT_EQ(entries->Next(1, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(entries->Next(2, batch, nullptr), E_INVALIDARG);  // the count would be lost
    EXPECT_EQ(entries->Clone(nullptr), E_POINTER);
    EXPECT_EQ(entries->Next(1, batch, nullptr), S_OK);
    EXPECT_EQ(batch[0].cfFormat, CF_TEXT);  // the refusals moved nothing on
    entries->Release();
}

TEST(FormatEtcEnumerator, CloneStartsWhereTheOriginalIsAndMovesOnItsOwn)
{
    auto* entries = new FormatEtcEnumerator(ThreeEntries());
    EXPECT_EQ(entries->Skip(1), S_OK);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(entries->Clone(&clone), S_OK);
    FORMATETC entry{};
    EXPECT_EQ(clone->Next(1, &entry, nullptr), S_OK);
    EXPECT_EQ(entry.cfFormat, CF_BITMAP);
    EXPECT_EQ(clone->Next(1, &entry, nullptr), S_OK);
    // The clone has gone from position 1 to 3 and left CF_HDROP in entry, so CF_BITMAP can only
    // come from the original, still at 1.
    EXPECT_EQ(entries->Next(1, &entry, nullptr), S_OK);
    EXPECT_EQ(entry.cfFormat, CF_BITMAP);
    clone->Release();
    entries->Release();
}

TEST(FormatEtcEnumerator, ReportsItsOwnEndOnlyAtTheLastRelease)
{
    int destroyed = 0;
    auto* entries = new FormatEtcEnumerator(ThreeEntries(), [&] { ++destroyed; });
    void* out = nullptr;
    EXPECT_EQ(entries->QueryInterface(IID_IEnumFORMATETC, &out), S_OK);
    EXPECT_EQ(out, static_cast<IEnumFORMATETC*>(entries));
    EXPECT_EQ(entries->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
    // The earlier query left a pointer here, so null proves the failed one cleared it.
    EXPECT_EQ(out, nullptr);

    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(entries->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(destroyed, 0);  // a clone is not the enumerator handed out
    // Creation and the successful query hold one reference each, so the releases return 1, then 0.
    EXPECT_EQ(entries->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(entries->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
