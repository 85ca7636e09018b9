#pragma once
// Where the target tiles stand: beside the basket, inside the work area of its monitor, growing
// away from the screen's edges, never over the basket. Kept apart from the window so it can be
// checked without a display.
#include <QRect>

#include "Common/MtCommon.h"

// The tiles' window for count tiles of the wanted tile height (shrunk, never below minTile,
// when the area is too low), width wide, next to basket inside area (right and bottom exclusive).
QRect TilesGeometry(const TRect& area, const QRect& basket, int count, int width, int tileHeight, int minTile);
