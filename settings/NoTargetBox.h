#pragma once
// The error box for a drop or paste when the settings name no save target, shown by the basket
// and by the commands alike.
#include "platform/winapi/ComTypes.h"

void ShowNoTargetBox(HWND owner);

// The basket's form of it, shown once the drop has been answered: the same words, and the offer
// to open Options at once. True when the user takes it.
bool OfferOptionsForNoTarget(HWND owner);
