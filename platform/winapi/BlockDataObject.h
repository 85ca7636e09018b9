#pragma once
// A data object offering blocks of bytes, one per clipboard format, in the order listed; each
// entry is content aspect, index -1, global memory. Made with a count of 1.
//
// GetData lends an added block rather than copying it: the medium holds the object through
// pUnkForRelease, so ReleaseStgMedium lets go of the object, never of the block. A reader must
// treat such a block as read-only. Blocks are never changed once added.
#include <map>
#include <string_view>
#include <vector>

#include "platform/winapi/ComObject.h"

namespace platform {

class BlockDataObject : public ComObject<IDataObject, IID_IDataObject> {
public:
    BlockDataObject() = default;

    // Keeps a copy of the bytes; raises std::bad_alloc when there is no memory for it.
    void Add(CLIPFORMAT format, std::string_view bytes);
    // Takes over a block of its own that nobody else frees or changes.
    void Add(CLIPFORMAT format, HGLOBAL block);

    HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    HRESULT QueryGetData(FORMATETC* pformatetc) override;
    HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;

protected:
    ~BlockDataObject() override;

    // Forgets every entry, to be listed anew.
    void Clear();
    const std::vector<CLIPFORMAT>& Listed() const { return formats_; }
    // Lists a format whose medium Render makes when it is asked for.
    void Promise(CLIPFORMAT format) { formats_.push_back(format); }
    // A fresh medium for a promised format, which the caller owns; nullptr when it cannot be made.
    virtual HGLOBAL Render(CLIPFORMAT format);
    bool ListsAny() const { return !formats_.empty(); }
    // The bytes of an added block; empty when none was added for the format.
    std::string_view Block(CLIPFORMAT format) const;

private:
    std::vector<CLIPFORMAT> formats_;
    std::map<CLIPFORMAT, HGLOBAL> blocks_;
};

}  // namespace platform
