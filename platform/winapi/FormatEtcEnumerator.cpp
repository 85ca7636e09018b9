/*
 * Walks a fixed list of entries with one index, next_, which stays between 0 and the number of
 * entries and which a clone takes over.
 */
#include "platform/winapi/FormatEtcEnumerator.h"

#include <algorithm>

namespace platform {

FormatEtcEnumerator::~FormatEtcEnumerator()
{
    if (onDestroyed_)
        onDestroyed_();
}

HRESULT FormatEtcEnumerator::Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched)
{
    if (!rgelt)
        return E_POINTER;
    // Only for a single entry does the return value alone tell how many were fetched.
    if (celt != 1 && !pceltFetched)
        return E_INVALIDARG;
    ULONG fetched = 0;
    while (fetched < celt && next_ < entries_.size())
        rgelt[fetched++] = entries_[next_++];
    if (pceltFetched)
        *pceltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
}

HRESULT FormatEtcEnumerator::Skip(ULONG celt)
{
    // With 2 entries left, Skip(5) moves 2 and returns S_FALSE.
    const std::size_t left = entries_.size() - next_;
    next_ += std::min<std::size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
}

HRESULT FormatEtcEnumerator::Reset()
{
    next_ = 0;
    return S_OK;
}

HRESULT FormatEtcEnumerator::Clone(IEnumFORMATETC** ppenum)
{
    if (!ppenum)
        return E_POINTER;
    auto* clone = new FormatEtcEnumerator(entries_);
    clone->next_ = next_;
    *ppenum = clone;
    return S_OK;
}

}  // namespace platform
