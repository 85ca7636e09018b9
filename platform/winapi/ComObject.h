#pragma once
// The IUnknown part of a heap object that offers one interface: made with a count of 1, it
// deletes itself when the count comes back to 0.
#include "platform/winapi/ComTypes.h"

#include <atomic>

namespace platform {

template <class Interface, const IID& kInterfaceId>
class ComObject : public Interface {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == kInterfaceId) {
            *ppvObject = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refCount_; }
    ULONG Release() override
    {
        const ULONG count = --refCount_;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    ComObject() = default;
    ~ComObject() override = default;

private:
    std::atomic<ULONG> refCount_{1};
};

}  // namespace platform
