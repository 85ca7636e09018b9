#pragma once
// Where the basket may stand: the available area of one screen, in desktop coordinates, with
// every panel and dock taken off. The geometry is kept apart from reading the desktop, so that
// it can be checked without a display.
#include "Common/MtCommon.h"
#include "platform/x11/DesktopLayout.h"

#include <QRect>

// What a window whose centre lies on no screen counts as being on.
enum class OffScreen { Nearest, Primary };

// The screen holding window's centre, else the nearest screen or the primary one; -1 without screens.
int ScreenOf(const DesktopLayout& layout, const QRect& window, OffScreen offScreen);

// The screen's geometry less what Qt, the work area and every strut reaching into it take away.
QRect AvailableArea(const DesktopLayout& layout, int screen);

// The available area of window's screen in layout; empty without screens.
TRect VisibleRectAt(const DesktopLayout& layout, const QRect& window, OffScreen offScreen);
// The same on the current desktop.
TRect VisibleRectAt(const QRect& window, OffScreen offScreen);

// Where a window of the given size wanted at `wanted` stands inside area: moved in just far enough,
// one wider or taller than the area ending at its right or bottom edge.
QPoint ClampedInto(const TRect& area, QPoint wanted, QSize size);
// Where a window dragged to `wanted` stands: on an edge of area when it comes closer to it than
// snapDistance pixels (or goes beyond it), each axis on its own; elsewhere at `wanted`.
QPoint SnappedInto(const TRect& area, QPoint wanted, QSize size, int snapDistance);
