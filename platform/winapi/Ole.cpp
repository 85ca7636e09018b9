#include "platform/winapi/Ole.h"

namespace {

// Initialisations on this thread not yet matched by OleUninitialize.
thread_local int oleInitCount = 0;

}  // namespace

HRESULT OleInitialize(void*)
{
    return oleInitCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    if (oleInitCount > 0)
        --oleInitCount;
}
