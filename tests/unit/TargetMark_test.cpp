// The current target's mark over the picture's corner.
#include "app/TargetMark.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// A null QChar as mark stands for a target with no mark to show.
struct MarkCase {
    const char* name;
    QString target;
    QChar mark;
};

class TargetMarkOfTable : public ::testing::TestWithParam<MarkCase> {};

TEST_P(TargetMarkOfTable, IsTheFirstLetterOrDigit)
{
    EXPECT_EQ(TargetMarkOf(GetParam().target), GetParam().mark);
}

// The emoji lies outside the 16-bit range, so the QString holds it as two surrogate units, and
// both must be passed over before the F is found. Small letters come back as capitals: "notes"
// gives N.
INSTANTIATE_TEST_SUITE_P(
    Names, TargetMarkOfTable,
    ::testing::Values(MarkCase{"Latin", "notes", QChar('N')}, MarkCase{"Chinese", "文本", QChar(0x6587)},
                      MarkCase{"Digit", "2026 plans", QChar('2')}, MarkCase{"SkipsPunctuation", "  (&web)", QChar('W')},
                      MarkCase{"SkipsAnEmoji", QString::fromUtf8("\xF0\x9F\x93\x81 files"), QChar('F')},
                      MarkCase{"NoneInPunctuation", "--", QChar()}, MarkCase{"Empty", "", QChar()}),
    [](const auto& info) { return std::string(info.param.name); });

QImage Drawn(TargetMark& mark)
{
    return mark.grab().toImage();
}

TEST(TargetMarkWidget, StandsInThePicturesCornerAndLetsTheMouseThrough)
{
    QWidget parent;
    parent.resize(54, 54);
    TargetMark mark(&parent, QRect(3, 3, 48, 48));
    // QRect's corner is inclusive: the picture starts at 3 and is 48 wide, so its last pixel is 3
    // + 48 - 1 = 50.
    EXPECT_EQ(mark.geometry().bottomRight(), QPoint(50, 50));
    EXPECT_LT(mark.width(), 48 / 2) << "the picture stays seen";
    EXPECT_TRUE(mark.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(TargetMarkWidget, DrawsItsLetterAndHidesWithoutOne)
{
    QWidget parent;
    parent.resize(54, 54);
    TargetMark mark(&parent, QRect(3, 3, 48, 48));
    parent.show();
    // A child counts as visible only under a shown parent, so with the parent shown this false
    // comes from the mark itself.
    EXPECT_FALSE(mark.isVisible());

    mark.SetMark('A');
    EXPECT_TRUE(mark.isVisible());
    const QImage a = Drawn(mark);
    mark.SetMark('W');
    const QImage w = Drawn(mark);
    EXPECT_NE(a, w) << "the letter is drawn";
    // The middle of the badge holds more than one colour: a letter over a fill.
    QSet<QRgb> colours;
    // The four outer pixels on each side are left out, so that an edge alone cannot supply the
    // second colour.
    for (int y = 4; y < a.height() - 4; ++y)
        for (int x = 4; x < a.width() - 4; ++x)
            colours.insert(a.pixel(x, y));
    EXPECT_GT(colours.size(), 1);

    mark.SetMark({});
    EXPECT_FALSE(mark.isVisible());
}

}  // namespace
