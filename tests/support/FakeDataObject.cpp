/*
 * Plays a data source out of a list of entries. GetData and QueryGetData both pick an entry
 * through Match, then answer with the result codes set on it, so a test can have a format that is
 * offered but fails to arrive. Media and enumerators handed out report back into the fake's
 * counters through a reference and a captured this, so the fake must outlive them.
 */
#include "support/FakeDataObject.h"

#include "platform/winapi/FormatEtcEnumerator.h"
#include "platform/x11/GdiBitmaps.h"
#include "platform/winapi/GlobalMemory.h"

#include <cstring>

namespace {

// Given as a medium's pUnkForRelease: ReleaseStgMedium hands the medium back through it,
// so the fake sees each release and frees the medium itself.
class MediumOwner : public IUnknown {
public:
    MediumOwner(STGMEDIUM medium, int& released) : medium_(medium), released_(released) {}
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Nothing is counted: the first Release frees the medium and deletes the owner, whatever
    // AddRef calls came before.
    ULONG AddRef() override { return 2; }
    ULONG Release() override
    {
        ++released_;
        if (medium_.tymed == TYMED_HGLOBAL)
            GlobalFree(medium_.hGlobal);
        else if (medium_.tymed == TYMED_GDI)
            DeleteObject(medium_.hBitmap);
        delete this;
        return 0;
    }

private:
    STGMEDIUM medium_;
    int& released_;
};

}  // namespace

FORMATETC MakeFormat(CLIPFORMAT cf, DWORD tymed) { return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed}; }

FakeDataObject::~FakeDataObject() = default;

FakeEntry& FakeDataObject::Add(CLIPFORMAT cf, std::string bytes, DWORD tymed)
{
    FakeEntry entry;
    entry.format = MakeFormat(cf, tymed);
    entry.bytes = std::move(bytes);
    return Add(std::move(entry));
}

FakeEntry& FakeDataObject::Add(FakeEntry entry)
{
    // The reference returned holds until the next Add, which may move the entries.
    entries_.push_back(std::move(entry));
    return entries_.back();
}

HRESULT FakeDataObject::QueryInterface(REFIID, void** ppv)
{
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeDataObject::AddRef() { return static_cast<ULONG>(++references); }

ULONG FakeDataObject::Release() { return static_cast<ULONG>(--references); }

// The entry listed exactly like the request, else the first of its format sharing a medium kind.
const FakeEntry* FakeDataObject::Match(const FORMATETC& format) const
{
    // Exact kinds go first: with one format listed as 5 (TYMED_HGLOBAL | TYMED_ISTREAM) and then
    // as 1, a request for 1 gets the second entry and a request for 4 the first. Aspect, index and
    // target device are not compared.
    for (const FakeEntry& entry : entries_)
        if (entry.format.cfFormat == format.cfFormat && entry.format.tymed == format.tymed)
            return &entry;
    for (const FakeEntry& entry : entries_)
        if (entry.format.cfFormat == format.cfFormat && (entry.format.tymed & format.tymed))
            return &entry;
    return nullptr;
}

HRESULT FakeDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    ++getDataCalls;
    fetched.push_back(format->cfFormat);
    // A refused call leaves an empty medium: TYMED_NULL and no handle.
    std::memset(medium, 0, sizeof *medium);
    const FakeEntry* entry = Match(*format);
    if (!entry)
        return DV_E_FORMATETC;
    // Success codes other than S_OK pass here, still hand over a medium, and are returned at the
    // end.
    if (FAILED(entry->getResult))
        return entry->getResult;

    DWORD tymed = entry->givenTymed;
    // An entry listing several kinds gives global memory if that is among them, whichever kind was
    // asked for.
    if (tymed == TYMED_NULL)
        tymed = (entry->format.tymed & TYMED_HGLOBAL) ? TYMED_HGLOBAL : entry->format.tymed;
    medium->tymed = tymed;
    if (tymed == TYMED_HGLOBAL)
        medium->hGlobal = platform::GlobalFromBytes(entry->bytes);
    else if (tymed == TYMED_GDI)
        medium->hBitmap = entry->format.cfFormat == CF_PALETTE ? CreatePaletteHandle(entry->palette)
                                                               : CreateBitmapHandle(entry->image);
    // The owner copies the medium, so its handle must already be set here.
    medium->pUnkForRelease = new MediumOwner(*medium, mediaReleased);
    ++mediaGiven;
    return entry->getResult;
}

HRESULT FakeDataObject::QueryGetData(FORMATETC* format)
{
    queried.push_back(format->cfFormat);
    const FakeEntry* entry = Match(*format);
    return entry ? entry->queryResult : DV_E_FORMATETC;
}

HRESULT FakeDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator)
{
    *enumerator = nullptr;
    if (FAILED(enumResult))
        return enumResult;
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    // A snapshot: entries added later do not show in this enumerator.
    std::vector<FORMATETC> formats;
    for (const FakeEntry& entry : entries_)
        formats.push_back(entry.format);
    *enumerator = new platform::FormatEtcEnumerator(std::move(formats), [this] { ++enumeratorsReleased; });
    ++enumeratorsGiven;
    return S_OK;
}
