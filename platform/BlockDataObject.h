#pragma once
// A data object offering fixed blocks of bytes, one per clipboard format, in the order added;
// each entry is content aspect, index -1, global memory. Made with a count of 1.
#include <string>
#include <utility>
#include <vector>

#include "platform/ComTypes.h"

class BlockDataObject final : public IDataObject {
public:
    BlockDataObject() = default;
    BlockDataObject(const BlockDataObject&) = delete;
    BlockDataObject& operator=(const BlockDataObject&) = delete;

    void Add(CLIPFORMAT format, std::string bytes) { blocks_.emplace_back(format, std::move(bytes)); }

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override { return ++refCount_; }
    ULONG Release() override;
    HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    HRESULT QueryGetData(FORMATETC* pformatetc) override;
    HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;

private:
    ~BlockDataObject() override = default;
    const std::string* Find(const FORMATETC& format) const;

    ULONG refCount_ = 1;
    std::vector<std::pair<CLIPFORMAT, std::string>> blocks_;
};
