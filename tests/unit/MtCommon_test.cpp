#include "Common/MtCommon.h"

#include <gtest/gtest.h>

namespace {

struct WorkAreaCase {
    const char* where;
    std::optional<TRect> taskbar;
    TRect expected;
};

class VisibleRect : public ::testing::TestWithParam<WorkAreaCase> {};

TEST_P(VisibleRect, LeavesTheTaskbarOut)
{
    const WorkAreaCase& c = GetParam();
    EXPECT_EQ(VisibleRectFor(c.taskbar, 1024, 768), c.expected) << c.where;
}

INSTANTIATE_TEST_SUITE_P(OnA1024x768Screen, VisibleRect,
    ::testing::Values(
        WorkAreaCase{"bottom", TRect{-2, 738, 1026, 770}, TRect{-2, 0, 1026, 738}},
        WorkAreaCase{"right", TRect{964, -2, 1026, 770}, TRect{0, -2, 964, 770}},
        WorkAreaCase{"left", TRect{-2, -2, 60, 770}, TRect{60, -2, 1024, 770}},
        WorkAreaCase{"top", TRect{-2, -2, 1026, 28}, TRect{-2, 28, 1026, 768}},
        WorkAreaCase{"whole screen", TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 768}},
        WorkAreaCase{"larger than the screen", TRect{-5, -5, 1030, 780}, TRect{0, 0, 1024, 768}},
        WorkAreaCase{"none", std::nullopt, TRect{0, 0, 1024, 768}}),
    [](const auto& info) {
        std::string name = info.param.where;
        std::erase(name, ' ');
        return name;
    });

TEST(VisibleRect, PrimaryScreenWithoutPanelIsTheWholeScreen)
{
    TRect r{1, 2, 3, 4};
    GetVisibleRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_GT(r.right, 0);
    EXPECT_GT(r.bottom, 0);
}

}  // namespace
