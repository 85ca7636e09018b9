// The basket's work area from screens, work area and struts: desktop layouts as X11 reports them.
#include "app/WorkArea.h"

#include <gtest/gtest.h>

namespace {

// The height counts from the bottom of the desktop. Both ends of the span are inclusive, so a
// panel across a screen 1920 wide runs from 0 to 1919.
Strut Bottom(int height, int startX, int endX)
{
    Strut s;
    s.bottom = height;
    s.bottomStartX = startX;
    s.bottomEndX = endX;
    return s;
}

Strut Top(int height, int startX, int endX)
{
    Strut s;
    s.top = height;
    s.topStartX = startX;
    s.topEndX = endX;
    return s;
}

// The span of a side panel runs along y: 0 to 799 on a screen 800 high.
Strut Left(int width, int startY, int endY)
{
    Strut s;
    s.left = width;
    s.leftStartY = startY;
    s.leftEndY = endY;
    return s;
}

Strut Right(int width, int startY, int endY)
{
    Strut s;
    s.right = width;
    s.rightStartY = startY;
    s.rightEndY = endY;
    return s;
}

// Screens whose available area Qt reports as the whole screen, as its xcb platform does with
// several monitors.
DesktopLayout Screens(std::vector<QRect> geometries, int primary)
{
    DesktopLayout layout;
    for (const QRect& g : geometries) {
        layout.screens.push_back({g, g});
        // The desktop is the union of the screens, and uniting with a null rectangle yields the
        // other one, so the first screen needs no special case. Laptop and monitor together give
        // 3286 × 1080 at 0,0.
        layout.desktop |= g;
    }
    layout.primary = primary;
    return layout;
}

struct AreaCase {
    const char* name;
    DesktopLayout layout;
    std::vector<QRect> expected;   // per screen
};

class AvailableAreas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(AvailableAreas, TakeOffEveryPanelReachingIntoTheScreen)
{
    const AreaCase& c = GetParam();
    // Ends the test if a row lists the wrong number of areas, since the loop uses its index for
    // the screens too.
    ASSERT_EQ(c.layout.screens.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(AvailableArea(c.layout, static_cast<int>(i)), c.expected[i]) << "screen " << i;
}

// A laptop 1366 × 768 left of a primary 1920 × 1080 monitor, bottoms not aligned.
const QRect kLaptop(0, 312, 1366, 768);
// Its columns run from 1366 to 3285, which is why the monitor's panel below has that span.
const QRect kMonitor(1366, 0, 1920, 1080);

// Works on its own copy of the layout and replaces the struts. Without a third argument the layout
// has no work area.
DesktopLayout With(DesktopLayout layout, std::vector<Strut> struts, std::optional<QRect> workArea = std::nullopt)
{
    layout.struts = std::move(struts);
    layout.workArea = workArea;
    return layout;
}

// One screen whose available part is given apart from its geometry. It sets no struts and no work
// area, so a smaller result can come from that part alone.
DesktopLayout QtAvailable(QRect screen, QRect available)
{
    DesktopLayout layout;
    layout.screens.push_back({screen, available});
    layout.desktop = screen;
    return layout;
}

// A bottom strut of 40 on a desktop 1200 high starts at y 1160, so it shortens the first screen
// and misses the second, which ends at 1024 and lies right of the span. With two screens stacked
// to 2160, a strut of 48 starts at 2112 and touches the lower one alone. A partial span still
// costs the full width: the dock from 400 to 1519 leaves 1080 - 32 - 64 = 984 rows. A left strut
// of 900 would leave nothing of an 800-pixel screen and is ignored.
INSTANTIATE_TEST_SUITE_P(Layouts, AvailableAreas,
    ::testing::Values(
        AreaCase{"OneScreenNoPanels", Screens({{0, 0, 1920, 1080}}, 0), {{0, 0, 1920, 1080}}},
        AreaCase{"TopBarAndBottomDock",
                 With(Screens({{0, 0, 1920, 1080}}, 0), {Top(32, 0, 1919), Bottom(64, 400, 1519)}),
                 {{0, 32, 1920, 1080 - 32 - 64}}},
        AreaCase{"PanelsOnAllFourEdges",
                 With(Screens({{0, 0, 1000, 800}}, 0),
                      {Top(20, 0, 999), Bottom(30, 0, 999), Left(40, 0, 799), Right(50, 0, 799)}),
                 {{40, 20, 1000 - 40 - 50, 800 - 20 - 30}}},
        AreaCase{"WorkAreaWithTwoPanelsAndNoStruts",
                 With(Screens({{0, 0, 1920, 1080}}, 0), {}, QRect(0, 27, 1920, 1080 - 27 - 48)),
                 {{0, 27, 1920, 1080 - 27 - 48}}},
        AreaCase{"QtsOwnAvailableAreaCounts", QtAvailable({0, 0, 800, 600}, {0, 0, 800, 560}), {{0, 0, 800, 560}}},
        AreaCase{"SideBySideEachWithItsBottomPanel",
                 // Struts count from the desktop's bottom (1080): the laptop's panel of 30 reserves 30 + 0.
                 With(Screens({kLaptop, kMonitor}, 1), {Bottom(30, 0, 1365), Bottom(40, 1366, 3285)}),
                 {{0, 312, 1366, 768 - 30}, {1366, 0, 1920, 1080 - 40}}},
        AreaCase{"PanelOfTheTallerScreenMissesTheShorter",
                 With(Screens({{0, 0, 1920, 1200}, {1920, 0, 1280, 1024}}, 0), {Bottom(40, 0, 1919)}),
                 {{0, 0, 1920, 1160}, {1920, 0, 1280, 1024}}},
        AreaCase{"LeftDockOnTheLeftScreenOnly",
                 With(Screens({{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}}, 0), {Left(64, 0, 1023)}),
                 {{64, 0, 1216, 1024}, {1280, 0, 1280, 1024}}},
        AreaCase{"StackedTopBarOnTheUpperScreen",
                 With(Screens({{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}, 1), {Top(32, 0, 1919), Bottom(48, 0, 1919)}),
                 {{0, 32, 1920, 1048}, {0, 1080, 1920, 1080 - 48}}},
        AreaCase{"WorkAreaNotReachingAScreenIsIgnoredForIt",
                 With(Screens({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 0), {}, QRect(0, 30, 1920, 1050)),
                 {{0, 30, 1920, 1050}, {1920, 0, 1920, 1080}}},
        AreaCase{"AStrutCoveringTheWholeScreenIsIgnored",
                 With(Screens({{0, 0, 800, 600}}, 0), {Left(900, 0, 599)}), {{0, 0, 800, 600}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScreenCase {
    const char* name;
    QRect window;
    // Decides when the window's centre lies on no screen: take the nearest one or the primary one.
    OffScreen offScreen;
    int screen;
};

class WindowScreen : public ::testing::TestWithParam<ScreenCase> {};

// The primary monitor (1) right of the laptop (0), its origin not at 0,0 of the desktop.
TEST_P(WindowScreen, IsTheOneHoldingItsCentre)
{
    const ScreenCase& c = GetParam();
    EXPECT_EQ(ScreenOf(Screens({kLaptop, kMonitor}, 1), c.window, c.offScreen), c.screen);
}

// A window 54 wide at x 1350 has its centre near 1377, past the border at 1366, and belongs to the
// monitor; at 1330 the centre is near 1357 and still on the laptop. At 100, 50 the centre is above
// the laptop's top edge of 312, so the result depends on the fallback: the laptop is nearest, the
// monitor is primary.
INSTANTIATE_TEST_SUITE_P(Windows, WindowScreen,
    ::testing::Values(
        ScreenCase{"OnTheLaptop", {100, 400, 54, 54}, OffScreen::Primary, 0},
        ScreenCase{"OnThePrimary", {2000, 100, 54, 54}, OffScreen::Nearest, 1},
        ScreenCase{"StraddlingCentreRight", {1350, 400, 54, 54}, OffScreen::Nearest, 1},
        ScreenCase{"StraddlingCentreLeft", {1330, 400, 54, 54}, OffScreen::Nearest, 0},
        ScreenCase{"AboveTheLaptopNearest", {100, 50, 54, 54}, OffScreen::Nearest, 0},
        ScreenCase{"AboveTheLaptopGoneMonitor", {100, 50, 54, 54}, OffScreen::Primary, 1},
        ScreenCase{"FarLeftNearest", {-3000, 500, 54, 54}, OffScreen::Nearest, 0},
        ScreenCase{"FarRightNearest", {9000, 500, 54, 54}, OffScreen::Nearest, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Without screens even the primary fallback has nothing to offer, so the result is -1 and must not
// be used as an index unchecked.
TEST(WindowScreen, NoScreensNoScreen)
{
    EXPECT_EQ(ScreenOf(DesktopLayout{}, {0, 0, 54, 54}, OffScreen::Primary), -1);
}

enum class Placing { Shown, Dragged };

struct PlaceCase {
    const char* name;
    Placing placing;   // Shown clamps a saved position; Dragged snaps with a distance of 8
    // Right and bottom are exclusive: a window 54 wide in an area ending at 800 can start at 746
    // at most.
    TRect area;
    QPoint wanted;
    QPoint expected;   // of a 54 × 54 window
};

class WindowPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(WindowPlace, StaysInsideTheArea)
{
    const PlaceCase& c = GetParam();
    const QSize size(54, 54);
    // The snap distance itself is outside the range: 7 from an edge snaps, 8 stays.
    EXPECT_EQ(c.placing == Placing::Shown ? ClampedInto(c.area, c.wanted, size) : SnappedInto(c.area, c.wanted, size, 8),
              c.expected);
}

constexpr TRect kScreen{0, 0, 800, 800};

// Near the right, 741 is 5 short of 746 and snaps, while 738 is 8 short of the bottom limit and
// stays. Dragging also clamps, so -100000 ends at 0. In an area of 40 the window cannot fit, and
// the right and bottom edges win: 40 - 54 = -14. On the second monitor the area starts at 1366, so
// 1370 is 4 away and snaps to it, not to the desktop's edge.
INSTANTIATE_TEST_SUITE_P(Positions, WindowPlace,
    ::testing::Values(
        PlaceCase{"ShownLeftOfTheScreen", Placing::Shown, kScreen, {-500, 100}, {0, 100}},
        PlaceCase{"ShownHalfOffTheLeft", Placing::Shown, kScreen, {-20, 100}, {0, 100}},
        PlaceCase{"ShownBeyondTheRight", Placing::Shown, kScreen, {100000, 100}, {746, 100}},
        PlaceCase{"ShownAbove", Placing::Shown, kScreen, {100, -30}, {100, 0}},
        PlaceCase{"ShownBelow", Placing::Shown, kScreen, {100, 100000}, {100, 746}},
        PlaceCase{"ShownFarCorner", Placing::Shown, kScreen, {5000, -5000}, {746, 0}},
        PlaceCase{"ShownInside", Placing::Shown, kScreen, {150, 120}, {150, 120}},
        PlaceCase{"ShownInsideAnAreaSmallerThanTheWindow", Placing::Shown, {0, 0, 40, 40}, {10, 10}, {-14, -14}},
        PlaceCase{"Dragged5FromTheLeft", Placing::Dragged, kScreen, {5, 200}, {0, 200}},
        PlaceCase{"Dragged8StaysAnd7Snaps", Placing::Dragged, kScreen, {8, 7}, {8, 0}},
        PlaceCase{"DraggedNearTheRightAnd8AboveTheBottom", Placing::Dragged, kScreen, {800 - 54 - 5, 800 - 54 - 8},
                  {746, 738}},
        PlaceCase{"DraggedFarOut", Placing::Dragged, kScreen, {-100000, 100000}, {0, 746}},
        PlaceCase{"DraggedOntoTheSecondMonitor", Placing::Dragged, {1366, 0, 3286, 1050}, {1370, 500}, {1366, 500}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
