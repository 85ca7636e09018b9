#pragma once
// The visible work area of the primary screen.
#include "Common/MtCommon.h"

// Written into r; all zero without a screen.
void GetVisibleRect(TRect& r);
