#include "app/BlockDataObject.h"

#include <cstring>

#include "platform/GlobalMemory.h"

namespace {

constexpr IID kIID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

FORMATETC Entry(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

class Enumerator final : public IEnumFORMATETC {
public:
    explicit Enumerator(std::vector<FORMATETC> entries, std::size_t next = 0) : entries_(std::move(entries)), next_(next) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == kIID_IEnumFORMATETC) {
            *ppv = static_cast<IEnumFORMATETC*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refCount_; }
    ULONG Release() override
    {
        ULONG count = --refCount_;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override
    {
        if (!rgelt)
            return E_POINTER;
        ULONG fetched = 0;
        while (fetched < celt && next_ < entries_.size())
            rgelt[fetched++] = entries_[next_++];
        if (pceltFetched)
            *pceltFetched = fetched;
        return fetched == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        std::size_t left = entries_.size() - next_;
        next_ += std::min<std::size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumFORMATETC** ppenum) override
    {
        if (!ppenum)
            return E_POINTER;
        *ppenum = new Enumerator(entries_, next_);
        return S_OK;
    }

private:
    ~Enumerator() override = default;
    ULONG refCount_ = 1;
    std::vector<FORMATETC> entries_;
    std::size_t next_;
};

}  // namespace

HRESULT BlockDataObject::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == kIID_IDataObject) {
        *ppvObject = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG BlockDataObject::Release()
{
    ULONG count = --refCount_;
    if (count == 0)
        delete this;
    return count;
}

const std::string* BlockDataObject::Find(const FORMATETC& format) const
{
    if (format.dwAspect != DVASPECT_CONTENT || format.lindex != -1 || !(format.tymed & TYMED_HGLOBAL))
        return nullptr;
    for (const auto& [cf, bytes] : blocks_)
        if (cf == format.cfFormat)
            return &bytes;
    return nullptr;
}

HRESULT BlockDataObject::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium)
{
    if (!pformatetcIn || !pmedium)
        return E_INVALIDARG;
    const std::string* bytes = Find(*pformatetcIn);
    if (!bytes)
        return DV_E_FORMATETC;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
    if (!block)
        return E_OUTOFMEMORY;
    if (!bytes->empty()) {
        std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
        GlobalUnlock(block);
    }
    pmedium->tymed = TYMED_HGLOBAL;
    pmedium->hGlobal = block;
    pmedium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT BlockDataObject::QueryGetData(FORMATETC* pformatetc)
{
    return pformatetc && Find(*pformatetc) ? S_OK : DV_E_FORMATETC;
}

HRESULT BlockDataObject::EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc)
{
    if (!ppenumFormatEtc)
        return E_POINTER;
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    std::vector<FORMATETC> entries;
    for (const auto& block : blocks_)
        entries.push_back(Entry(block.first));
    *ppenumFormatEtc = new Enumerator(std::move(entries));
    return S_OK;
}
