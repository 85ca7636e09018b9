/*
 * Checks that SharpPicture turns three drawings of one picture, for 1×, 2× and 3×, into a pixmap
 * that fits the screen's pixel ratio. The pixmap must keep its logical size of 48 × 48 at every
 * ratio tested, and at whole ratios it must be the drawing made for that ratio. Enlarged small
 * drawings are recognised by their uniform blocks.
 */
#include "app/SharpPicture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>

#include "app/pictures/Pictures.h"

namespace {

// Whether the image is made of uniform blocks of n × n pixels, as a smaller drawing enlarged is.
bool OnlyBlocks(const QImage& image, int n)
{
    // Each pixel is compared with the top left one of its block: for n = 3, x = 7 is compared with
    // x = 6.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(x - x % n, y - y % n))
                return false;
    return true;
}

// The drawings stand in order of scale, so the one for n× is at index n - 1.
struct Drawings {
    const char* name;
    std::array<QImage, 3> drawn;
};

const Drawings kPictures[] = {
    {"basket", {BasketPicture(), Basket2xPicture(), Basket3xPicture()}},
    {"basket-drop", {DroppedPicture(), Dropped2xPicture(), Dropped3xPicture()}},
};

TEST(SharpPicture, HasTheScreensPixelsAndTheDrawingMadeForThem)
{
    for (const Drawings& picture : kPictures) {
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0}) {
            const QPixmap shown = SharpPicture(picture.drawn, ratio);
            ASSERT_FALSE(shown.isNull()) << picture.name;
            EXPECT_EQ(shown.devicePixelRatio(), ratio) << picture.name << " " << ratio;
            EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(48, 48)) << picture.name << " " << ratio;
            // At 1.25 the side is 60 pixels, at 2.5 it is 120.
            EXPECT_EQ(shown.size(), QSize(qRound(48 * ratio), qRound(48 * ratio))) << picture.name << " " << ratio;
        }
        // At 2 and 3 the picture is its own drawing, not the 1× one enlarged.
        for (const int n : {2, 3}) {
            const QImage shown = SharpPicture(picture.drawn, n).toImage();
            EXPECT_FALSE(OnlyBlocks(shown, n)) << picture.name << " " << n;
            // QImage's comparison also looks at the format, and the trip through QPixmap may
            // change it, so the drawing is converted first.
            EXPECT_EQ(shown, picture.drawn[static_cast<std::size_t>(n - 1)].convertToFormat(shown.format()))
                << picture.name << " " << n;
        }
    }
}

TEST(SharpPicture, OneTimesIsTheDrawingAsItIs)
{
    const QPixmap shown = SharpPicture(kPictures[0].drawn, 1);
    EXPECT_EQ(shown.devicePixelRatio(), 1.0);
    EXPECT_EQ(shown.toImage(), BasketPicture().convertToFormat(shown.toImage().format()));
}

}  // namespace
