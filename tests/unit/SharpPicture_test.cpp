#include "app/SharpPicture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Whether the image is made of uniform blocks of n × n pixels, as a smaller drawing enlarged is.
bool OnlyBlocks(const QImage& image, int n)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(x - x % n, y - y % n))
                return false;
    return true;
}

TEST(SharpPicture, HasTheScreensPixelsAndTheDrawingMadeForThem)
{
    for (const char* resource : {":/assets/basket.png", ":/assets/basket-drop.png"}) {
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0}) {
            const QPixmap picture = SharpPicture(QString::fromLatin1(resource), ratio);
            ASSERT_FALSE(picture.isNull()) << resource;
            EXPECT_EQ(picture.devicePixelRatio(), ratio) << resource << " " << ratio;
            EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(48, 48)) << resource << " " << ratio;
            EXPECT_EQ(picture.size(), QSize(qRound(48 * ratio), qRound(48 * ratio))) << resource << " " << ratio;
        }
        // At 2 and 3 the picture is its own drawing, not the 1× one enlarged.
        EXPECT_FALSE(OnlyBlocks(SharpPicture(QString::fromLatin1(resource), 2).toImage(), 2)) << resource;
        EXPECT_FALSE(OnlyBlocks(SharpPicture(QString::fromLatin1(resource), 3).toImage(), 3)) << resource;
        EXPECT_EQ(SharpPicture(QString::fromLatin1(resource), 2).toImage(),
                  QImage(QString::fromLatin1(resource).replace(".png", "@2x.png")).convertToFormat(
                      SharpPicture(QString::fromLatin1(resource), 2).toImage().format()));
    }
}

TEST(SharpPicture, OneTimesIsTheFileAsItIs)
{
    const QPixmap picture = SharpPicture(QStringLiteral(":/assets/basket.png"), 1);
    EXPECT_EQ(picture.devicePixelRatio(), 1.0);
    EXPECT_EQ(picture.toImage(), QImage(QStringLiteral(":/assets/basket.png")).convertToFormat(picture.toImage().format()));
}

}  // namespace
