#include "app/pictures/Pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QImage>
#include <QString>

namespace {

// Pixel for pixel; the files' colour space and resolution are not part of the picture shown.
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

struct Case {
    QImage (*picture)();
    const char* asset;
};

// The pixels built into the program are the assets' own, each under its name.
TEST(Pictures, AreTheAssetsPixelForPixel)
{
    const Case cases[] = {
        {BasketPicture, "basket.png"},
        {DroppedPicture, "basket-drop.png"},
        {ProgramPicture, "dropbasket.png"},
    };
    const QString assets = QString::fromLocal8Bit(std::getenv("DROPBASKET_SOURCE_DIR")) + "/assets/";
    for (const Case& c : cases) {
        const QImage expected = QImage(assets + c.asset).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull()) << c.asset;
        const QImage built = c.picture();
        EXPECT_EQ(built.size(), expected.size()) << c.asset;
        EXPECT_TRUE(SamePixels(built, expected)) << c.asset;
    }
}

}  // namespace
