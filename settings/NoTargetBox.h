#pragma once
// The error box for a drop or paste when the settings name no save target, shown by the basket
// and by the commands alike.
#include "platform/winapi/ComTypes.h"

void ShowNoTargetBox(HWND owner);
