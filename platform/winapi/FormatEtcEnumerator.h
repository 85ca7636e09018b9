#pragma once
// An enumerator over a fixed list of entries, made with a count of 1.
#include "platform/winapi/ComObject.h"

#include <functional>
#include <vector>

namespace platform {

class FormatEtcEnumerator final : public ComObject<IEnumFORMATETC, IID_IEnumFORMATETC> {
public:
    // onDestroyed runs when this enumerator goes (not when a clone of it goes).
    explicit FormatEtcEnumerator(std::vector<FORMATETC> entries, std::function<void()> onDestroyed = {})
        : entries_(std::move(entries)), onDestroyed_(std::move(onDestroyed)) {}

    HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override;
    HRESULT Skip(ULONG celt) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumFORMATETC** ppenum) override;

private:
    ~FormatEtcEnumerator() override;

    std::vector<FORMATETC> entries_;
    std::size_t next_ = 0;
    std::function<void()> onDestroyed_;
};

}  // namespace platform
