// The bar over the basket's picture: filled by a fraction, or a block that steps with the work
// while the total is open.
#include "app/SaveProgressOverlay.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// The columns of the bar's middle line that are filled (green), as a run: first and width.
std::pair<int, int> Filled(SaveProgressOverlay& overlay)
{
    const QImage image = overlay.grab().toImage();
    const int y = image.height() - 3 - 4;
    int first = -1, width = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == QColor(40, 170, 60)) {
            if (first < 0)
                first = x;
            ++width;
        }
    }
    return {first, width};
}

TEST(SaveProgressOverlay, AnOpenTotalsBlockStepsAlongWithTheWorkThenAFractionFillsAgain)
{
    SaveProgressOverlay overlay(nullptr);
    overlay.resize(48, 48);

    overlay.SetSteps(0);
    const auto [start, block] = Filled(overlay);
    EXPECT_EQ(start, 4);
    EXPECT_GT(block, 0);
    EXPECT_LT(block, 20) << "a block, not a filled bar";
    overlay.SetSteps(3);
    const auto moved = Filled(overlay);
    EXPECT_GT(moved.first, start);
    EXPECT_EQ(moved.second, block);
    overlay.SetSteps(7);
    EXPECT_EQ(Filled(overlay).first + block, 48 - 4) << "the last place ends at the bar's end";
    overlay.SetSteps(8);
    EXPECT_EQ(Filled(overlay).first, start) << "and round again";

    overlay.SetFraction(0.5);
    EXPECT_EQ(Filled(overlay), std::make_pair(4, 20));
}

}  // namespace
