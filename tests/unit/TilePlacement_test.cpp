// Where the target tiles stand beside the basket.
#include "app/TilePlacement.h"

#include <gtest/gtest.h>

namespace {

// The area's right and bottom lie just outside it, while a QRect is given as left, top, width and
// height.
struct PlacementCase {
    const char* name;
    TRect area;
    QRect basket;
    int count;
    QRect expected;
};

class TilesGeometryTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(TilesGeometryTable, StandsBesideTheBasketInsideTheArea)
{
    const PlacementCase& c = GetParam();
    // Tiles are 200 wide and 48 high, and may shrink to 40.
    const QRect tiles = TilesGeometry(c.area, c.basket, c.count, 200, 48, 40);
    EXPECT_EQ(tiles, c.expected);
    EXPECT_FALSE(tiles.intersects(c.basket)) << "never over the basket";
    EXPECT_GE(tiles.left(), c.area.left);
    EXPECT_GE(tiles.top(), c.area.top);
    EXPECT_LE(tiles.right() + 1, c.area.right);
    EXPECT_LE(tiles.bottom() + 1, c.area.bottom);
}

// To the right, the tiles start at 100 + 54 + 4 = 158; to the left, at 1226 - 4 - 200 = 1022.
// Where they would run past the bottom they end level with the basket instead: 746 + 54 - 4 * 48 =
// 608. Nine tiles in 400 pixels get 400 / 9 = 44 each, 396 in all.
INSTANTIATE_TEST_SUITE_P(
    Places, TilesGeometryTable,
    ::testing::Values(
        PlacementCase{"RightOfABasketOnTheLeft", {0, 0, 1280, 800}, {100, 100, 54, 54}, 3, {158, 100, 200, 144}},
        PlacementCase{"LeftOfABasketAtTheRightEdge", {0, 0, 1280, 800}, {1226, 100, 54, 54}, 3, {1022, 100, 200, 144}},
        PlacementCase{"UpwardsFromABasketAtTheBottom", {0, 0, 1280, 800}, {100, 746, 54, 54}, 4, {158, 608, 200, 192}},
        PlacementCase{"InsideAPanelledArea", {0, 30, 1280, 770}, {600, 700, 54, 54}, 2, {658, 658, 200, 96}},
        PlacementCase{"OnASecondMonitor", {1280, 0, 2560, 1024}, {2506, 0, 54, 54}, 2, {2302, 0, 200, 96}},
        PlacementCase{"ManyTargetsShrinkButNotBelowTheMinimum", {0, 0, 1280, 400}, {100, 0, 54, 54}, 9, {158, 0, 200, 396}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TilesGeometry, TilesNeverGetLowerThanTheMinimum)
{
    // An equal share would be 300 / 20 = 15, so the minimum wins and the tiles grow taller than
    // the area.
    const QRect tiles = TilesGeometry({0, 0, 1280, 300}, {0, 0, 54, 54}, 20, 200, 48, 40);
    EXPECT_EQ(tiles.height(), 20 * 40);
}

}  // namespace
