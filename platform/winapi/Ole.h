#pragma once
// OLE initialisation, counted per thread.
#include "platform/winapi/ComTypes.h"

HRESULT OleInitialize(void* reserved);
void OleUninitialize();
