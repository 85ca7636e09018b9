#pragma once
// Small common pieces: the visible work area of the primary screen.
#include <optional>

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The part of a screenWidth × screenHeight screen that a taskbar with the given rectangle leaves free;
// the whole screen when there is no taskbar.
TRect VisibleRectFor(const std::optional<TRect>& taskbar, int screenWidth, int screenHeight);

// The visible work area of the primary screen, written into r.
void GetVisibleRect(TRect& r);
