/*
 * Works out which screen a window belongs to, how much of that screen is free, and where a window
 * may stand in it. VisibleRectAt joins the first two steps: ScreenOf picks the screen and
 * AvailableArea narrows its geometry. ClampedInto and SnappedInto then place a window inside the
 * resulting rectangle. Screen areas are QRects with inclusive right and bottom edges, while TRect
 * results have exclusive ones.
 */
#include "app/WorkArea.h"

#include <climits>

namespace {

// Squared distance from p to the nearest point of r.
long long DistanceSquared(const QRect& r, const QPoint& p)
{
    // QRect::right() is the last pixel inside, so for a screen spanning 0 to 99 a point at 100 is
    // 1 away.
    const long long dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const long long dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

enum class Edge { Left, Right, Top, Bottom };

// The edge tells Without which side of the area to move.
struct Strip {
    Edge edge;
    QRect rect;
};

// The strips that a strut reserves along the desktop's four edges.
std::vector<Strip> Reserved(const Strut& s, const QRect& d)
{
    std::vector<Strip> strips;
    // Both corners are inclusive, hence the - 1: a left strut of 64 on a desktop starting at 0
    // covers x 0 to 63.
    if (s.left > 0)
        strips.push_back({Edge::Left, QRect(QPoint(d.left(), s.leftStartY), QPoint(d.left() + s.left - 1, s.leftEndY))});
    if (s.right > 0)
        strips.push_back(
            {Edge::Right, QRect(QPoint(d.right() - s.right + 1, s.rightStartY), QPoint(d.right(), s.rightEndY))});
    if (s.top > 0)
        strips.push_back({Edge::Top, QRect(QPoint(s.topStartX, d.top()), QPoint(s.topEndX, d.top() + s.top - 1))});
    if (s.bottom > 0)
        strips.push_back(
            {Edge::Bottom, QRect(QPoint(s.bottomStartX, d.bottom() - s.bottom + 1), QPoint(s.bottomEndX, d.bottom()))});
    return strips;
}

// area less the part a strip covers from its edge inward; a strip covering all of it is ignored.
QRect Without(QRect area, const Strip& strip)
{
    const QRect overlap = area & strip.rect;
    if (overlap.isEmpty())
        return area;
    QRect rest = area;
    switch (strip.edge) {
    case Edge::Left:
        // The whole side moves even if the strip spans only part of it, so the rest stays a
        // rectangle. A strip over x 0 to 63 makes the area start at 64.
        rest.setLeft(overlap.right() + 1);
        break;
    case Edge::Right:
        rest.setRight(overlap.left() - 1);
        break;
    case Edge::Top:
        rest.setTop(overlap.bottom() + 1);
        break;
    case Edge::Bottom:
        rest.setBottom(overlap.top() - 1);
        break;
    }
    return rest.isEmpty() ? area : rest;
}

}  // namespace

int ScreenOf(const DesktopLayout& layout, const QRect& window, OffScreen offScreen)
{
    if (layout.screens.empty())
        return -1;
    const QPoint centre = window.center();
    for (std::size_t i = 0; i < layout.screens.size(); ++i)
        if (layout.screens[i].geometry.contains(centre))
            return static_cast<int>(i);
    if (offScreen == OffScreen::Primary)
        return layout.primary;
    int nearest = 0;
    long long best = LLONG_MAX;
    // The strict comparison leaves a tie with the screen listed first.
    for (std::size_t i = 0; i < layout.screens.size(); ++i)
        if (const long long d = DistanceSquared(layout.screens[i].geometry, centre); d < best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    return nearest;
}

QRect AvailableArea(const DesktopLayout& layout, int screen)
{
    // at() throws for an index out of range, including the -1 that ScreenOf gives without screens,
    // so callers test for that first.
    const ScreenArea& s = layout.screens.at(static_cast<std::size_t>(screen));
    QRect area = s.geometry;
    // What takes everything away is no statement about this screen.
    auto narrow = [&area](const QRect& by) {
        if (const QRect left = area & by; !left.isEmpty())
            area = left;
    };
    narrow(s.available);
    if (layout.workArea)
        narrow(*layout.workArea);
    // Each strip cuts what the steps before have left. A panel already taken off by the available
    // area no longer overlaps and is not taken off twice.
    for (const Strut& strut : layout.struts)
        for (const Strip& strip : Reserved(strut, layout.desktop))
            area = Without(area, strip);
    return area;
}

TRect VisibleRectAt(const QRect& window, OffScreen offScreen)
{
    return VisibleRectAt(CurrentDesktopLayout(), window, offScreen);
}

TRect VisibleRectAt(const DesktopLayout& layout, const QRect& window, OffScreen offScreen)
{
    const int screen = ScreenOf(layout, window, offScreen);
    if (screen < 0)
        return {0, 0, 0, 0};
    const QRect a = AvailableArea(layout, screen);
    // The + 1 turns inclusive edges into exclusive ones: a right() of 1919 becomes 1920.
    return {a.left(), a.top(), a.right() + 1, a.bottom() + 1};
}

QPoint ClampedInto(const TRect& area, QPoint wanted, QSize size)
{
    int left = wanted.x();
    int top = wanted.y();
    if (left < area.left)
        left = area.left;
    // Tested after the left edge, so the right edge wins for a window too wide: 120 wide in an
    // area from 0 to 100, it stands at -20.
    if (left + size.width() > area.right)
        left = area.right - size.width();
    if (top < area.top)
        top = area.top;
    if (top + size.height() > area.bottom)
        top = area.bottom - size.height();
    return {left, top};
}

namespace {

// One axis of SnappedInto: low and high are the area's edges on that axis.
int Snapped(int wanted, int extent, int low, int high, int snapDistance)
{
    // With low 0, high 1000, extent 48 and distance 10, a wish of 9 gives 0, 10 to 942 stay, and
    // 943 gives 952. Low is tested first and wins when both edges are in reach.
    if (wanted < low + snapDistance)
        return low;
    if (wanted > high - extent - snapDistance)
        return high - extent;
    return wanted;
}

}  // namespace

QPoint SnappedInto(const TRect& area, QPoint wanted, QSize size, int snapDistance)
{
    return {Snapped(wanted.x(), size.width(), area.left, area.right, snapDistance),
            Snapped(wanted.y(), size.height(), area.top, area.bottom, snapDistance)};
}
