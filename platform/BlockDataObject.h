#pragma once
// A data object offering blocks of bytes, one per clipboard format, in the order listed; each
// entry is content aspect, index -1, global memory. Made with a count of 1.
#include <map>
#include <string>
#include <vector>

#include "platform/ComObject.h"

namespace platform {

class BlockDataObject : public ComObject<IDataObject, IID_IDataObject> {
public:
    BlockDataObject() = default;

    void Add(CLIPFORMAT format, std::string bytes);

    HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    HRESULT QueryGetData(FORMATETC* pformatetc) override;
    HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;

protected:
    ~BlockDataObject() override = default;

    // Lists a format whose medium Render makes when it is asked for.
    void Promise(CLIPFORMAT format) { formats_.push_back(format); }
    // A fresh medium for a listed format, by default its added block; nullptr when it cannot be made.
    virtual HGLOBAL Render(CLIPFORMAT format);

private:
    std::vector<CLIPFORMAT> formats_;
    std::map<CLIPFORMAT, std::string> blocks_;
};

}  // namespace platform
