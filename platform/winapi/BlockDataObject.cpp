/*
 * Serves clipboard or drag data by format from two stores: an ordered list of the offered formats
 * and a map of the blocks already in memory. A format that is listed but has no block was
 * promised, and GetData asks Render for it at that point. QueryGetData is the gate GetData passes
 * first, and EnumFormatEtc reports the list in its order.
 */
#include "platform/winapi/BlockDataObject.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/winapi/FormatEtcEnumerator.h"
#include "platform/winapi/GlobalMemory.h"

namespace platform {

BlockDataObject::~BlockDataObject()
{
    for (const auto& [format, block] : blocks_)
        GlobalFree(block);
}

void BlockDataObject::Add(CLIPFORMAT format, std::string_view bytes)
{
    // The new block belongs to this function until the other overload takes it over.
    HGLOBAL block = GlobalFromBytes(bytes);
    if (!block)
        throw std::bad_alloc();
    Add(format, block);
}

void BlockDataObject::Add(CLIPFORMAT format, HGLOBAL block)
{
    formats_.push_back(format);
    // A format new to the map starts with a null handle, so there is nothing to free; otherwise
    // the block it replaces is freed.
    if (HGLOBAL replaced = std::exchange(blocks_[format], block))
        GlobalFree(replaced);
}

void BlockDataObject::Clear()
{
    for (const auto& [format, block] : blocks_)
        GlobalFree(block);
    blocks_.clear();
    formats_.clear();
}

// The base class makes nothing, and GetData reports the null as E_FAIL; a class that calls Promise
// overrides this.
HGLOBAL BlockDataObject::Render(CLIPFORMAT) { return nullptr; }

// The view points into the block itself, so it must not be used after Clear or the object's end.
std::string_view BlockDataObject::Block(CLIPFORMAT format) const
{
    const auto found = blocks_.find(format);
    if (found == blocks_.end())
        return {};
    // Added blocks are not locked for a view: nothing moves or frees them while the object lives.
    const void* bytes = GlobalLock(found->second);
    GlobalUnlock(found->second);
    return {static_cast<const char*>(bytes), GlobalSize(found->second)};
}

HRESULT BlockDataObject::QueryGetData(FORMATETC* pformatetc)
{
    if (!pformatetc)
        return E_INVALIDARG;
    if (std::find(formats_.begin(), formats_.end(), pformatetc->cfFormat) == formats_.end())
        return DV_E_FORMATETC;
    if (pformatetc->dwAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (pformatetc->lindex != -1)
        return DV_E_LINDEX;
    // tymed is a set of flags: a caller that accepts global memory among other media still
    // matches.
    if (!(pformatetc->tymed & TYMED_HGLOBAL))
        return DV_E_TYMED;
    return S_OK;
}

HRESULT BlockDataObject::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium)
{
    if (!pmedium)
        return E_INVALIDARG;
    if (const HRESULT query = QueryGetData(pformatetcIn); query != S_OK)
        return query;
    IUnknown* owner = nullptr;
    HGLOBAL memory = nullptr;
    if (const auto added = blocks_.find(pformatetcIn->cfFormat); added != blocks_.end()) {
        memory = added->second;
        owner = this;
        // This reference belongs to the medium and is given back when ReleaseStgMedium calls
        // Release on pUnkForRelease.
        AddRef();
    } else if (!(memory = Render(pformatetcIn->cfFormat))) {
        return E_FAIL;
    }
    pmedium->tymed = TYMED_HGLOBAL;
    pmedium->hGlobal = memory;
    // For a rendered block owner is null, which makes ReleaseStgMedium free the memory itself, so
    // each request gets a block of its own.
    pmedium->pUnkForRelease = owner;
    return S_OK;
}

HRESULT BlockDataObject::EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc)
{
    if (!ppenumFormatEtc)
        return E_POINTER;
    *ppenumFormatEtc = nullptr;
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    std::vector<FORMATETC> entries;
    // Promised formats are included, so a reader sees them before they are rendered.
    for (CLIPFORMAT format : formats_)
        entries.push_back(FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    *ppenumFormatEtc = new FormatEtcEnumerator(std::move(entries));
    return S_OK;
}

}  // namespace platform
