#include "Common/window/VisibleRect.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Linux desktops have no taskbar window to ask; a panel shows as the strip between the
// primary screen's geometry and its available geometry. Only a strip along one full edge counts.
std::optional<TRect> FindTaskbar(const QRect& screen, const QRect& available)
{
    if (available == screen || available.isEmpty())
        return std::nullopt;
    const int l = screen.left(), t = screen.top(), r = screen.right() + 1, b = screen.bottom() + 1;
    const int al = available.left(), at = available.top(), ar = available.right() + 1, ab = available.bottom() + 1;
    if (ab < b)
        return TRect{l, ab, r, b};
    if (ar < r)
        return TRect{ar, t, r, b};
    if (al > l)
        return TRect{l, t, al, b};
    if (at > t)
        return TRect{l, t, r, at};
    return std::nullopt;
}

}  // namespace

void GetVisibleRect(TRect& r)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        r = {0, 0, 0, 0};
        return;
    }
    // Screen coordinates relative to the primary screen's origin, as the rules assume.
    QRect geometry = screen->geometry();
    QRect available = screen->availableGeometry();
    std::optional<TRect> taskbar = FindTaskbar(geometry.translated(-geometry.topLeft()),
                                               available.translated(-geometry.topLeft()));
    r = VisibleRectFor(taskbar, geometry.width(), geometry.height());
}
