#pragma once
// What decides where a window may stand on the desktop: the screens, and what the window
// manager reserves for panels and docks. All in desktop coordinates.
#include <QRect>

#include <optional>
#include <vector>

// A dock's reserved strip, as _NET_WM_STRUT_PARTIAL gives it: a width from one edge of the whole
// desktop, over a range (first to last, inclusive) along that edge. 0 reserves nothing.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
};

struct ScreenArea {
    QRect geometry;
    QRect available;   // what Qt reports as available; may still include panels
};

struct DesktopLayout {
    QRect desktop;                  // the root window: the edges struts are measured from
    std::vector<ScreenArea> screens;
    int primary = 0;                // index into screens
    std::optional<QRect> workArea;  // _NET_WORKAREA of the current desktop, when published
    std::vector<Strut> struts;      // of the windows the window manager lists
};

// The screens as Qt sees them; under X11 also the work area and the struts that a window
// manager publishes (those it lists in _NET_SUPPORTED).
DesktopLayout CurrentDesktopLayout();
