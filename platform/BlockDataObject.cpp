/*
 * Answers the COM data calls from a list of formats, which sets their order and what is accepted,
 * and a map with their bytes. GetData lets QueryGetData judge a request before it calls Render,
 * which a derived class can override to make the medium on demand.
 */
#include "platform/BlockDataObject.h"

#include <algorithm>

#include "platform/FormatEtcEnumerator.h"
#include "platform/GlobalMemory.h"

namespace platform {

void BlockDataObject::Add(CLIPFORMAT format, std::string bytes)
{
    // Adding a format twice lists it twice, while the map keeps the later bytes.
    formats_.push_back(format);
    blocks_[format] = std::move(bytes);
}

HGLOBAL BlockDataObject::Render(CLIPFORMAT format)
{
    // at() throws for a format that was promised without a block, so a class that promises must
    // render it itself.
    return GlobalFromBytes(blocks_.at(format));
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
    // tymed is a bit mask: a request naming other media besides global memory passes.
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
    HGLOBAL memory = Render(pformatetcIn->cfFormat);
    if (!memory)
        return E_FAIL;
    pmedium->tymed = TYMED_HGLOBAL;
    pmedium->hGlobal = memory;
    // Null here means that the receiver frees the memory, through ReleaseStgMedium.
    pmedium->pUnkForRelease = nullptr;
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
    for (CLIPFORMAT format : formats_)
        entries.push_back(FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    *ppenumFormatEtc = new FormatEtcEnumerator(std::move(entries));
    return S_OK;
}

}  // namespace platform
