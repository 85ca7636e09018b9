#include "app/TilePlacement.h"

#include <algorithm>

namespace {

constexpr int kGap = 4;

}  // namespace

QRect TilesGeometry(const TRect& area, const QRect& basket, int count, int width, int tileHeight, int minTile)
{
    const int areaHeight = area.bottom - area.top;
    const int tile = std::max(minTile, std::min(tileHeight, count > 0 ? areaHeight / count : tileHeight));
    const int height = tile * std::max(count, 1);

    // The side with more room, so the tiles grow away from the nearer edge.
    const int roomRight = area.right - (basket.right() + 1 + kGap);
    const int roomLeft = basket.left() - kGap - area.left;
    const int x = roomRight >= width || roomRight >= roomLeft ? basket.right() + 1 + kGap : basket.left() - kGap - width;

    // From the basket's top downwards, or upwards from its bottom when the area ends first.
    int y = basket.top();
    if (y + height > area.bottom)
        y = std::max(area.top, basket.bottom() + 1 - height);
    if (y + height > area.bottom)
        y = std::max(area.top, area.bottom - height);
    return {x, y, width, height};
}
