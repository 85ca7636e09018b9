// The bar over the basket's picture: filled by a fraction, or a block that steps with the work
// while the total is open. Where the bar lies is read from the widget's own pictures: the
// pixels a full bar paints that an empty one does not.
#include "app/SaveProgressOverlay.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Grabbing renders the widget without showing it on a screen.
QImage Picture(SaveProgressOverlay& overlay) { return overlay.grab().toImage(); }

// Learns from one empty and one full picture where the bar lies, and then measures other pictures
// against them. They must come from an overlay of the same size, and making a Bar leaves the
// overlay at fraction 1.
class Bar {
public:
    explicit Bar(SaveProgressOverlay& overlay)
    {
        overlay.SetFraction(0);
        empty_ = Picture(overlay);
        overlay.SetFraction(1);
        full_ = Picture(overlay);
        // Joins the differing pixels one by one into the smallest rectangle around them; if the
        // two pictures are equal, it stays empty.
        for (int y = 0; y < full_.height(); ++y)
            for (int x = 0; x < full_.width(); ++x)
                if (Filled(full_, x, y))
                    area_ |= QRect(x, y, 1, 1);
    }
    const QRect& Area() const { return area_; }
    const QImage& Empty() const { return empty_; }
    const QImage& Full() const { return full_; }

    // The filled columns on the bar's middle line, as a run: first and width.
    std::pair<int, int> Run(const QImage& image) const
    {
        const int y = area_.center().y();
        // With nothing filled the result is {-1, 0}. The width counts filled columns and not the
        // span between the first and last, so a gap would make it smaller.
        int first = -1, width = 0;
        for (int x = area_.left(); x <= area_.right(); ++x) {
            if (Filled(image, x, y)) {
                if (first < 0)
                    first = x;
                ++width;
            }
        }
        return {first, width};
    }

private:
    bool Filled(const QImage& image, int x, int y) const
    {
        // The pixel must look full and also differ from empty, so background both pictures share
        // does not count. Nor does a half-blended pixel at the fill's edge, which is why widths
        // are allowed to be one off.
        return image.pixel(x, y) == full_.pixel(x, y) && image.pixel(x, y) != empty_.pixel(x, y);
    }
    QImage empty_, full_;
    QRect area_;
};

class SaveProgressOverlayOfSize : public ::testing::TestWithParam<int> {};

TEST_P(SaveProgressOverlayOfSize, IsAThinBarAtTheBottomThatAFractionFills)
{
    SaveProgressOverlay overlay(nullptr);
    overlay.resize(GetParam(), GetParam());
    const Bar bar(overlay);
    ASSERT_FALSE(bar.Area().isEmpty()) << "a full bar paints nothing an empty one does not";
    // In whole numbers, at most a quarter of the height: 12 pixels for a size of 48. The width
    // below must be at least three quarters, 36 pixels.
    EXPECT_LE(bar.Area().height() * 4, overlay.height()) << "thin";
    EXPECT_GT(bar.Area().top(), overlay.height() / 2) << "over the lower part of the picture";
    EXPECT_GE(bar.Area().width() * 4, overlay.width() * 3) << "nearly as wide as the picture";

    for (const double fraction : {0.25, 0.5, 0.9}) {
        overlay.SetFraction(fraction);
        const auto [first, width] = bar.Run(Picture(overlay));
        EXPECT_EQ(first, bar.Area().left()) << fraction;
        // A bar 40 pixels wide at 0.25 should fill 10 columns, and 9 to 11 pass.
        EXPECT_NEAR(width, fraction * bar.Area().width(), 1.0) << fraction;
    }
    overlay.SetFraction(2);
    EXPECT_TRUE(Picture(overlay) == bar.Full()) << "more than all is all";
    overlay.SetFraction(-1);
    EXPECT_TRUE(Picture(overlay) == bar.Empty()) << "less than nothing is nothing";
}

// The block has eight places: steps 0 to 7 move it right at an unchanged width, and step 8 puts it
// back at the start. Since each place must lie beyond the last, even the small size has to show
// every step.
TEST_P(SaveProgressOverlayOfSize, AnOpenTotalsBlockStepsAlongWithTheWorkThenAFractionFillsAgain)
{
    SaveProgressOverlay overlay(nullptr);
    overlay.resize(GetParam(), GetParam());
    const Bar bar(overlay);

    overlay.SetSteps(0);
    const auto [start, block] = bar.Run(Picture(overlay));
    EXPECT_EQ(start, bar.Area().left());
    EXPECT_GT(block, 0);
    EXPECT_LT(block * 2, bar.Area().width()) << "a block, not a filled bar";
    int previous = start;
    for (std::uint64_t step = 1; step < 8; ++step) {
        overlay.SetSteps(step);
        const auto [first, width] = bar.Run(Picture(overlay));
        EXPECT_GT(first, previous) << "step " << step;
        EXPECT_EQ(width, block) << "step " << step;
        previous = first;
    }
    // QRect's right() is the last column inside the area, so one is added to compare it with the
    // column after the block.
    EXPECT_EQ(previous + block, bar.Area().right() + 1) << "the last place ends at the bar's end";
    overlay.SetSteps(8);
    EXPECT_EQ(bar.Run(Picture(overlay)).first, start) << "and round again";

    // A fraction must replace the block entirely: the fill starts at the left edge again, with no
    // trace of the last step.
    overlay.SetFraction(0.5);
    const auto [first, width] = bar.Run(Picture(overlay));
    EXPECT_EQ(first, bar.Area().left());
    EXPECT_NEAR(width, bar.Area().width() / 2.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaveProgressOverlayOfSize, ::testing::Values(48, 96),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
