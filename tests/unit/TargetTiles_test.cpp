// The target tiles: their layout, when they unfold and fold, and where a drop on a tile goes.
#include "app/TargetTiles.h"

#include <gtest/gtest.h>

#include <functional>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "support/FakeDataObject.h"
#include "support/WaitUntil.h"

namespace {

// Gives each test three targets with row 1 current, and tiles already prepared but still folded.
class Tiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        basket.setGeometry(100, 100, 54, 54);
        basket.show();
        tiles.SetTargets(targets, 1);
        tiles.Prepare();
    }

    std::vector<TargetItem> targets{{"Notes", "/home/u/notes/"}, {"网页", "/srv/web", 1}, {"Inbox", "/"}};
    QWidget basket;
    // Declared before the tiles, as is the basket, because members are destroyed in reverse order:
    // the tiles' callback writes to this list and they hold the basket's address, so both must
    // outlive them.
    std::vector<int> dropped;
    TargetTiles tiles{&basket, [this](int row, IDataObject*, DWORD, DWORD*, TMDropTypes) { dropped.push_back(row); }};
};

// The label texts in child order, which puts the target's name first and its folder second.
QStringList Texts(QWidget* tile)
{
    QStringList texts;
    for (const QLabel* label : tile->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

TEST_F(Tiles, StandTopToBottomInTheMenusOrderEachAnEqualShareOfTheFullWidth)
{
    EXPECT_EQ(tiles.windowTitle(), "选择目标");
    EXPECT_TRUE(tiles.testAttribute(Qt::WA_WState_Created)) << "made when prepared, before any drag";
    tiles.BasketEntered();
    // The tiles unfold from a timer, so the event loop has to run before they can be seen.
    WAIT_UNTIL(tiles.isVisible(), 5000);
    ASSERT_EQ(tiles.TileCount(), 3);
    // The second label is the last part of the path: "/home/u/notes/" gives "notes" in spite of
    // its closing slash, and the root, which has no last part, stays "/".
    EXPECT_EQ(Texts(tiles.Tile(0)), (QStringList{"Notes", "notes"}));
    EXPECT_EQ(Texts(tiles.Tile(1)), (QStringList{"网页", "web"}));
    EXPECT_EQ(Texts(tiles.Tile(2)), (QStringList{"Inbox", "/"}));
    for (int row = 0; row < 3; ++row) {
        const QRect tile = tiles.Tile(row)->geometry();
        EXPECT_EQ(tile.width(), tiles.width()) << row;
        EXPECT_EQ(tile.height(), tiles.Tile(0)->height()) << row;
        EXPECT_GE(tile.height(), TargetTiles::kMinTileHeight) << row;
        // QRect's bottom is the last row inside it, so the next tile starts one below, with
        // neither gap nor overlap.
        if (row > 0)
            EXPECT_EQ(tile.top(), tiles.Tile(row - 1)->geometry().bottom() + 1) << row;
        EXPECT_EQ(tiles.Tile(row)->property("current").toBool(), row == 1) << "the current target is marked";
    }
    EXPECT_FALSE(tiles.frameGeometry().intersects(basket.frameGeometry()));
}

TEST_F(Tiles, ADragThatLeavesBeforeTheLingerNeverUnfoldsThem)
{
    tiles.BasketEntered();
    EXPECT_TRUE(tiles.LingerTimer().isActive());
    EXPECT_EQ(tiles.LingerTimer().interval(), 500);
    tiles.BasketLeft();
    EXPECT_FALSE(tiles.LingerTimer().isActive());
    // Nothing has unfolded yet, so leaving only stops the linger timer and has nothing to fold.
    EXPECT_FALSE(tiles.FoldTimer().isActive());
    EXPECT_TRUE(tiles.isHidden());
}

TEST_F(Tiles, LeavingTheBasketFoldsThemUnlessTheDragReachesATile)
{
    tiles.BasketEntered();
    WAIT_UNTIL(tiles.isVisible(), 5000);
    tiles.BasketLeft();
    EXPECT_TRUE(tiles.FoldTimer().isActive());
    EXPECT_EQ(tiles.FoldTimer().interval(), 400);

    FakeDataObject drag;
    // The length of 2 keeps the closing NUL in the data, as CF_TEXT text ends with one; built from
    // the bare literal, the string would stop before it.
    drag.Add(CF_TEXT, std::string("x\0", 2));
    DWORD effect = DROPEFFECT_COPY;
    // The drop target is called directly, with no real drag. The effect goes in as what the source
    // allows and comes back as what the tile accepts.
    tiles.TileTarget(2)->DropTarget()->DragEnter(&drag, 0, {0, 0}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY) << "a tile takes what the basket takes";
    EXPECT_FALSE(tiles.FoldTimer().isActive()) << "on a tile, the tiles stay";

    // Leaving the tile, like leaving the basket, lets the tiles fold, again only after a delay.
    tiles.TileTarget(2)->DropTarget()->DragLeave();
    WAIT_UNTIL(tiles.isHidden(), 5000);
}

TEST_F(Tiles, ATileRefusesWhatTheBasketRefuses)
{
    // It offers no format at all, so the tile must overwrite the copy effect passed in with none.
    FakeDataObject nothing;
    DWORD effect = DROPEFFECT_COPY;
    tiles.TileTarget(0)->DropTarget()->DragEnter(&nothing, 0, {0, 0}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
}

TEST_F(Tiles, ADropOnATileNamesItsRowAndFoldsThem)
{
    tiles.BasketEntered();
    WAIT_UNTIL(tiles.isVisible(), 5000);
    FakeDataObject drag;
    drag.Add(CF_TEXT, std::string("x\0", 2));
    DWORD effect = DROPEFFECT_COPY;
    tiles.TileTarget(2)->DropTarget()->DragEnter(&drag, 0, {0, 0}, &effect);
    tiles.TileTarget(2)->DropTarget()->Drop(&drag, 0, {0, 0}, &effect);
    EXPECT_EQ(dropped, std::vector<int>{2});
    // Checked without waiting: a drop hides the tiles at once, not through the fold timer.
    EXPECT_TRUE(tiles.isHidden());
}

// The basket tells the tiles its targets after every save; a drop onto a tile may still wait for
// its data then, and must find its tile.
TEST_F(Tiles, TheSameTargetsKeepTheirTilesAndAnyChangeRemakesThem)
{
    // The same pointer before and after shows that the widget was kept, not replaced by an equal
    // one.
    QWidget* tile = tiles.Tile(2);
    tiles.SetTargets(targets, 1);
    EXPECT_EQ(tiles.Tile(2), tile);

    // Each change touches one thing only, so a comparison that overlooks that field fails under
    // its own name.
    struct Change {
        const char* what;
        std::function<void(std::vector<TargetItem>&, int&)> make;
    } changes[] = {
        {"current", [](std::vector<TargetItem>&, int& current) { current = 0; }},
        {"name", [](std::vector<TargetItem>& t, int&) { t[2].Name = "Outbox"; }},
        {"folder", [](std::vector<TargetItem>& t, int&) { t[2].Path = "/tmp"; }},
        {"type", [](std::vector<TargetItem>& t, int&) { t[2].Type = 1; }},
        {"info", [](std::vector<TargetItem>& t, int&) { t[2].Info = "U"; }},
        {"one more", [](std::vector<TargetItem>& t, int&) { t.push_back({"Extra", "/x"}); }},
    };
    for (const Change& change : changes) {
        std::vector<TargetItem> changed = targets;
        int current = 1;
        change.make(changed, current);
        // Back to the common starting point, so that the next call differs from it by this change
        // alone and not by the one before.
        tiles.SetTargets(targets, 1);
        QWidget* before = tiles.Tile(2);
        // The QPointer becomes null when the widget is destroyed. Comparing addresses would not
        // do, as a new tile may be given the old one's address. It also requires the old tile to
        // be gone when SetTargets returns, not at some later turn of the event loop.
        QPointer<QWidget> watched(before);
        tiles.SetTargets(changed, current);
        EXPECT_TRUE(watched.isNull()) << change.what;
        // For every change but the name this is still "Inbox". value(0) yields an empty string
        // when a tile has no labels, so the check fails instead of reading out of range.
        EXPECT_EQ(Texts(tiles.Tile(2)).value(0), QString::fromStdString(changed[2].Name)) << change.what;
    }
}

TEST_F(Tiles, OneTargetIsTheBasketItselfAndUnfoldsNothing)
{
    // With one target a tile would offer nothing the basket does not, so entering does not even
    // start the linger timer.
    tiles.SetTargets({targets[0]}, 0);
    tiles.BasketEntered();
    EXPECT_FALSE(tiles.LingerTimer().isActive());
}

// Nothing of the window or its tiles is made before Prepare; what was set meanwhile, the last of
// it, is what the tiles then show.
TEST(TilesBeforePrepare, CostNothingAndShowTheLastTargetsSetOncePrepared)
{
    QWidget basket;
    TargetTiles tiles{&basket, [](int, IDataObject*, DWORD, DWORD*, TMDropTypes) {}};
    tiles.SetTargets({{"Old", "/old"}}, 0);
    // Differs from the first call in names, count and current row, so anything left over from
    // "Old" would show after Prepare.
    tiles.SetTargets({{"Notes", "/home/u/notes/"}, {"Inbox", "/"}}, 1);
    EXPECT_FALSE(tiles.Prepared());
    EXPECT_FALSE(tiles.testAttribute(Qt::WA_WState_Created)) << "no window before Prepare";
    EXPECT_EQ(tiles.TileCount(), 0);
    EXPECT_TRUE(tiles.findChildren<QLabel*>().isEmpty());

    tiles.Prepare();
    EXPECT_TRUE(tiles.testAttribute(Qt::WA_WState_Created));
    ASSERT_EQ(tiles.TileCount(), 2);
    EXPECT_EQ(Texts(tiles.Tile(0)), (QStringList{"Notes", "notes"}));
    EXPECT_EQ(Texts(tiles.Tile(1)), (QStringList{"Inbox", "/"}));
    EXPECT_TRUE(tiles.Tile(1)->property("current").toBool());
    EXPECT_FALSE(tiles.Tile(0)->property("current").toBool());
}

}  // namespace
