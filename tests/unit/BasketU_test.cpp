// The basket window driven with real mouse events on the offscreen platform.
#include "app/BasketU.h"

#include "Common/window/About.h"
#include "Common/MUpdChkr.h"

#include "Common/MtCommon.h"
#include "app/BackgroundSaves.h"
#include "app/BevelPanel.h"
#include "app/DropNotifier.h"
#include "app/TargetMark.h"
#include "app/TargetTiles.h"
#include "app/SaveProgressOverlay.h"
#include "app/saving/NewFiles.h"
#include "app/saving/SaveProgress.h"
#include "platform/winapi/ShellDrop.h"
#include "platform/posix/TerminationSignals.h"
#include "settings/dialogs/OptionsU.h"
#include "settings/SettingsPath.h"
#include "platform/winapi/CodePage.h"
#include "support/CopyGate.h"
#include "support/FakeDataObject.h"
#include "support/FileUrlRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/NotificationsStandIn.h"
#include "support/PrivateSessionBus.h"
#include "support/TempFolder.h"
#include "support/UrlRecorder.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>
#include <set>

namespace fs = std::filesystem;

namespace {

// The "no target" box the basket shows once a drop or paste has been answered: the message, and
// Yes or No to opening Options.
::testing::AssertionResult IsNoTargetOffer(const RecordedBox& box)
{
    // Both expected texts go through platform::Ansi, as the recorded box is compared byte by byte.
    // The first mismatch comes back as a failure holding what was recorded, so an EXPECT_TRUE
    // around this call prints the real text, caption or type and not just "false".
    const std::string text = platform::Ansi("尚未定义存放目标，请先到选项里定义存放目标！") + "\n\n" + platform::Ansi("现在打开选项吗？");
    if (box.text != text)
        return ::testing::AssertionFailure() << "text \"" << box.text << '"';
    if (box.caption != platform::Ansi("错误") || box.type != (MB_YESNO | MB_ICONERROR))
        return ::testing::AssertionFailure() << "caption \"" << box.caption << "\", type " << box.type;
    return ::testing::AssertionSuccess();
}

// The basket is built together with the fixture, before SetUp points the settings file at the
// temporary folder. That works because the settings are read when the basket is shown: a test
// writes the file with Prepare, then calls show(). Row data and options live in the object behind
// Settings(), which the tests read and change directly.
class Basket : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsFile(path); }
    void TearDown() override { SetSettingsFile(""); }

    // Replaces the whole file, so a second call drops all that the first one wrote. Binary mode
    // keeps the line ends exactly as given.
    void Prepare(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

    // Shows the basket with a file placing it at left, top.
    void ShowAt(int left, int top)
    {
        Prepare("[State]\nPosLeft=" + std::to_string(left) + "\nPosTop=" + std::to_string(top) + "\n");
        basket.show();
    }

    // The offscreen platform's one screen, without panels.
    static constexpr TRect kScreen{0, 0, 800, 800};

    // Presses the left button on the picture, moves the pointer by dx, dy and lets go: the way a
    // user drags, the picture moving with the window between the events.
    void Drag(int dx, int dy)
    {
        // The grip is turned into a screen position once, before the press. The later points are
        // offsets from that fixed start, so the drag distance doesn't depend on how far the window
        // has already moved.
        const QPoint grip(10, 10);
        const QPoint start = basket.imgDef->mapToGlobal(grip);
        QTest::mousePress(basket.imgDef, Qt::LeftButton, {}, grip);
        // mapFromGlobal must run anew for each event, because the window moves in between. With
        // Drag(40, 30) the first move shifts the window by 20, 15; the end point is then the local
        // point 30, 25, and not 50, 40, which would count the first half twice.
        QTest::mouseMove(basket.imgDef, basket.imgDef->mapFromGlobal(start + QPoint(dx / 2, dy / 2)));
        QTest::mouseMove(basket.imgDef, basket.imgDef->mapFromGlobal(start + QPoint(dx, dy)));
        QTest::mouseRelease(basket.imgDef, Qt::LeftButton, {}, basket.imgDef->mapFromGlobal(start + QPoint(dx, dy)));
    }

    // Answers the Options dialog with OK or Cancel as soon as it is up.
    void AnswerOptions(bool ok)
    {
        // Must be called before the action that opens Options, since that call returns only after
        // the dialog has closed. The zero timer fires inside the dialog's own event loop. With
        // options as its context object, the timer is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &options, [this, ok] {
            if (ok)
                options.accept();
            else
                options.reject();
        });
    }

    QStringList Captions()
    {
        // Hidden items are skipped, so the placeholder at position 0 appears here only while there
        // are no targets.
        QStringList captions;
        for (QAction* item : basket.miTargets->actions())
            if (item->isVisible())
                captions << item->text();
        return captions;
    }

    // Until the queue is idle and every outcome has reached the basket.
    void WaitForSaves()
    {
        // The wait ends when the queue is idle, yet an outcome may still be lying in the event
        // queue of this thread. Sending the posted events delivers it before the test looks at
        // pictures or boxes.
        WAIT_UNTIL(!basket.Saves->Saving(), 20000);
        QCoreApplication::sendPostedEvents();
    }

    // The order matters both ways: path needs dir when it is initialised, and at the end options
    // and basket are destroyed before dir removes the folder.
    QTemporaryDir dir;
    std::string path = (fs::path(dir.path().toStdString()) / "dropbasket.ini").string();
    TBasketDlg basket;
    TOptionsDlg options;
};

TEST_F(Basket, HasItsFormAndMenu)
{
    EXPECT_TRUE(basket.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(basket.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_NEAR(basket.windowOpacity(), 128 / 255.0, 1e-6) << "half transparent until the options are applied";
    // The picture sits 3 pixels inside the window, which makes the basket 3 + 48 + 3 = 54 pixels
    // wide and high. The position tests below count with that 54.
    EXPECT_EQ(basket.imgDef->geometry(), QRect(3, 3, 48, 48));
    EXPECT_EQ(basket.imgDef->pixmap().size(), QSize(48, 48));
    EXPECT_EQ(basket.imgDrop->pixmap().size(), QSize(48, 48));
    EXPECT_EQ(basket.modd->DropControl(), static_cast<QWidget*>(basket.Panel1));

    QStringList captions;
    // Separators are written as "-" and hidden items are left out, so the list below matches what
    // a user would see. The cancel item is missing from it because no save is running.
    for (QAction* item : basket.PopupMenu1->actions())
        if (item->isVisible())
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(captions, QStringList({"目标(&T)", "-", "粘贴(&P)", "撤销上次保存(&U)", "最近保存(&R)…", "打开目标文件夹(&F)", "登录时启动(&L)", "-", "选项(&O)", "-",
                                     "关于(&A)", "-", "退出(&x)"}));
    EXPECT_EQ(basket.miPaste->shortcut(), QKeySequence(QKeySequence::Paste));
    EXPECT_TRUE(basket.actions().contains(basket.miPaste)) << "Ctrl+V works while the basket has focus";
    EXPECT_TRUE(basket.miAutostart->isCheckable());
    // The signal is sent by hand, so the basket updates its items as it would for a real opening,
    // without a popup that would have to be closed again.
    emit basket.PopupMenu1->aboutToShow();
    EXPECT_FALSE(basket.miCancelSave->isVisible()) << "shown only while a save runs";
    EXPECT_EQ(basket.PopupMenu1->defaultAction(), basket.miOptions);
    EXPECT_TRUE(basket.miOptions->font().bold());
}

TEST_F(Basket, MakesTheAboutBoxOnFirstUseOnly)
{
    // The pointer stays null until AboutBox is called. The second call at the end must return the
    // same object, which shows that the box is kept and not made again.
    EXPECT_EQ(basket.AboutDialog1, nullptr);
    TAboutDialog* about = basket.AboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->ReleaseDate(), "2004");
    EXPECT_FALSE(about->Licence().empty());
    EXPECT_EQ(basket.AboutBox(), about);
}

TEST_F(Basket, ShowingLoadsTheSettingsAndBuildsTheMenu)
{
    // Position, opacity, taskbar option and current target all differ from the defaults, so each
    // check below can pass only if the value came from the file.
    Prepare("[Targets]\nTarget_0=Notes\nTarget_1=Web\n[State]\nPosLeft=300\nPosTop=200\nCurTarget=1\n"
            "[Basket]\nOpacity=200\nNoTaskBar=0\n");
    basket.show();
    EXPECT_EQ(basket.geometry(), QRect(300, 200, 54, 54));
    EXPECT_EQ(Captions(), QStringList({"(&0). Notes", "(&1). Web"}));
    // GetCheckedTarget gives a position in the submenu, where the placeholder holds position 0.
    // Row 1, the current target in the file, is therefore position 2.
    EXPECT_EQ(basket.GetCheckedTarget(basket.miTargets), 2);
    EXPECT_NEAR(basket.windowOpacity(), 200 / 255.0, 1e-6);
    // The flags are masked and compared as a whole, since Qt::Tool contains the Qt::Window bit:
    // testing that bit alone would pass for a tool window too.
    EXPECT_EQ(basket.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    // -1 means that no drag is under way. Other tests rely on this, and on -2, which stands after
    // Options has been open.
    EXPECT_EQ(basket.FDragX, -1);
}

// Where a saved position is moved to is WorkArea's table; here the basket applies it when shown.
TEST_F(Basket, SavedPositionIsMovedIntoTheWorkArea)
{
    // Both coordinates lie outside the 800 by 800 screen. The right limit is 800 - 54 = 746, so
    // 5000 becomes 746, and -5000 becomes 0.
    ShowAt(5000, -5000);
    EXPECT_EQ(basket.pos(), QPoint(746, 0));
}

TEST_F(Basket, DraggingThePictureMovesTheBasket)
{
    ShowAt(200, 150);
    Drag(40, 30);
    EXPECT_EQ(basket.pos(), QPoint(240, 180));
    EXPECT_EQ(basket.FDragX, -1);

    // Drag has let the button go, so this move arrives without a press. The basket must stay where
    // the drag left it.
    QTest::mouseMove(basket.imgDef, QPoint(30, 30));
    EXPECT_EQ(basket.pos(), QPoint(240, 180)) << "without the button down nothing follows the mouse";
}

TEST_F(Basket, OnlyTheLeftButtonDrags)
{
    ShowAt(200, 150);
    // The button is still held during the move, so it's the choice of button, and not a missing
    // press, that keeps the basket in place.
    QTest::mousePress(basket.imgDef, Qt::MiddleButton, {}, QPoint(10, 10));
    QTest::mouseMove(basket.imgDef, QPoint(30, 30));
    EXPECT_EQ(basket.pos(), QPoint(200, 150));
}

TEST_F(Basket, SnapsToAnEdgeCloserThan8Pixels)
{
    const TRect r = kScreen;
    ShowAt(200, 200);
    // Each distance is reckoned from where the basket stands now, so the drag aims at a fixed
    // place whatever the step before did. Here the aim is x = 5, which is less than 8 from the
    // edge and ends at 0.
    Drag(r.left + 5 - basket.x(), 0);
    EXPECT_EQ(basket.x(), r.left) << "5 pixels from the left edge";

    // The aim is the point 8, 7. The two axes are judged apart: 8 is not closer than 8 and stays,
    // while 7 is pulled to the top edge.
    Drag(r.left + 8 - basket.x(), r.top + 7 - basket.y());
    EXPECT_EQ(basket.pos(), QPoint(r.left + 8, r.top)) << "8 pixels stays, 7 snaps";

    // At the right and bottom the distance counts from the basket's far side. The aim is 741, 738:
    // 5 pixels are left on the right, so x becomes 746, and 8 are left below, so y stays 738.
    Drag(r.right - 54 - 5 - basket.x(), r.bottom - 54 - 8 - basket.y());
    EXPECT_EQ(basket.pos(), QPoint(r.right - 54, r.bottom - 54 - 8));

    // Far past the lower left corner the position is held at the limits, x = 0 and y = 800 - 54 =
    // 746.
    Drag(-100000, 100000);
    EXPECT_EQ(basket.pos(), QPoint(r.left, r.bottom - 54)) << "dragging cannot take it out of the area";
}

TEST_F(Basket, AfterOptionsTheFirstPressIsSpent)
{
    ShowAt(200, 150);
    AnswerOptions(false);
    basket.miOptions->trigger();
    // -2 tells the next press to reset the state without starting a drag. The first Drag below
    // uses that up and moves nothing; the second starts from the normal state and moves by its
    // full 30 pixels.
    EXPECT_EQ(basket.FDragX, -2);

    Drag(30, 0);
    EXPECT_EQ(basket.pos(), QPoint(200, 150)) << "the first press only resets the drag state";
    Drag(30, 0);
    EXPECT_EQ(basket.pos(), QPoint(230, 150));
}

TEST_F(Basket, DoubleClickOpensOptionsAndSpendsItsOwnPress)
{
    ShowAt(200, 150);
    // The count is read straight after the double click. A 1 there shows that the dialog was both
    // opened and closed within that call.
    QSignalSpy finished(&options, &QDialog::finished);
    AnswerOptions(false);
    QTest::mouseDClick(basket.imgDef, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(finished.count(), 1);
    QTest::mouseMove(basket.imgDef, QPoint(40, 10));
    EXPECT_EQ(basket.pos(), QPoint(200, 150)) << "the picture does not follow the mouse after the dialog";

    // Unlike after opening Options from the menu, no extra press is lost here: the double click
    // has used up its own press, so the very first drag moves the basket from 200 to 230.
    Drag(30, 0);
    EXPECT_EQ(basket.pos(), QPoint(230, 150));
}

TEST(BasketStart, MakesTheOptionsDialogOnlyWhenItIsOpened)
{
    // This test does without the fixture, because the fixture holds an Options dialog from the
    // start and the point here is that none exists yet.
    QTemporaryDir dir;
    SetSettingsFile((fs::path(dir.path().toStdString()) / "dropbasket.ini").string());
    WriteFileBytes(fs::path(dir.path().toStdString()) / "dropbasket.ini", "[Targets]\nTarget_0=Notes\n[Basket]\nOpacity=100\n");
    {
        TBasketDlg basket;
        basket.show();
        EXPECT_EQ(OptionsDlg, nullptr);
        // Position 0 is the placeholder, so row 0 is the action at 1 and the added row appears at
        // 2.
        EXPECT_EQ(basket.miTargets->actions().at(1)->text(), "(&0). Notes") << "the targets are loaded without it";
        EXPECT_NEAR(basket.windowOpacity(), 100 / 255.0, 1e-6);

        // No context object can be given to the timer, since the dialog doesn't exist yet when it
        // is set. The lambda looks OptionsDlg up only when it runs, inside the dialog's loop, and
        // checks it for null first.
        QTimer::singleShot(0, [] {
            ASSERT_NE(OptionsDlg, nullptr);
            EXPECT_EQ(OptionsDlg->lvTargets->topLevelItemCount(), 1) << "it opens on the basket's settings";
            OptionsDlg->AddRow({"Web", "/w", 1, ""});
            OptionsDlg->accept();
        });
        basket.miOptions->trigger();
        ASSERT_EQ(Settings().Targets.size(), 2u);
        EXPECT_EQ(Settings().Targets[1].Path, "/w");
        EXPECT_EQ(basket.miTargets->actions().at(2)->text(), "(&1). Web");
    }
    // The dialog made on first use is still there after the basket's block has ended, so the test
    // deletes it before it leaves.
    delete OptionsDlg;
    SetSettingsFile("");
}

TEST_F(Basket, ConfirmedOptionsRebuildTheMenuAndApplyOptions)
{
    Prepare("[Targets]\nTarget_0=Notes\n[Basket]\nOpacity=192\nNoTaskBar=1\n");
    basket.show();
    EXPECT_EQ(basket.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "no taskbar button";

    // Set before the trigger, which blocks until the dialog closes. The three edits cover the
    // three things an accepted dialog has to bring to the basket: the menu, the opacity and the
    // window type.
    QTimer::singleShot(0, &options, [this] {
        options.AddRow({"Web", "/w", 1, ""});
        options.editBasOpacity->setText("100");
        options.chkNoTaskBar->setChecked(false);
        options.accept();
    });
    basket.miOptions->trigger();
    EXPECT_EQ(Captions(), QStringList({"(&0). Notes", "(&1). Web"}));
    EXPECT_NEAR(basket.windowOpacity(), 100 / 255.0, 1e-6);
    EXPECT_EQ(basket.windowFlags() & Qt::WindowType_Mask, Qt::Window) << "the taskbar button is back at once";
    // Changing the window type through Qt hides a window, so the basket has to be shown again
    // afterwards, and with its size kept. These two checks catch a basket that vanishes when the
    // taskbar option changes.
    EXPECT_TRUE(basket.isVisible());
    EXPECT_EQ(basket.size(), QSize(54, 54));
}

TEST_F(Basket, CancelledOptionsChangeNothing)
{
    Prepare("[Targets]\nTarget_0=Notes\n[Basket]\nOpacity=192\n");
    basket.show();
    // The same kind of edits as in the test before, but rejected: the new row must not reach the
    // menu and the opacity must stay at the 192 from the file.
    QTimer::singleShot(0, &options, [this] {
        options.AddRow({"Web", "/w", 1, ""});
        options.editBasOpacity->setText("100");
        options.reject();
    });
    basket.miOptions->trigger();
    EXPECT_EQ(Captions(), QStringList({"(&0). Notes"}));
    EXPECT_NEAR(basket.windowOpacity(), 192 / 255.0, 1e-6);
}

// One opacity text and the window opacity it should lead to. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct OpacityCase {
    const char* name;
    const char* text;
    double opacity;   // negative: unchanged from before
};

// Basket is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class BasketOpacity : public Basket, public ::testing::WithParamInterface<OpacityCase> {};

TEST_P(BasketOpacity, FollowsTheOpacityText)
{
    const OpacityCase& c = GetParam();
    // A known value to start from, which the cases marked as unchanged must keep. The tolerance of
    // 0.003 is smaller than one step of 1/255, about 0.0039, so a result that is off by one step
    // still fails.
    basket.setWindowOpacity(0.5);
    Settings().Options.Opacity = c.text;
    basket.ApplyOptions();
    EXPECT_NEAR(basket.windowOpacity(), c.opacity < 0 ? 0.5 : c.opacity, 0.003);
}

// The table fixes the rule: 1 to 255 is divided by 255, and a number outside that range, such as
// 0, -5 or 256, gives full opacity. A leading $ marks hexadecimal, so "$80" is 128. Text that is
// no number, or no text, leaves the window as it is.
INSTANTIATE_TEST_SUITE_P(Texts, BasketOpacity,
    ::testing::Values(
        OpacityCase{"v192", "192", 192 / 255.0},
        OpacityCase{"v255_opaque", "255", 1.0},
        OpacityCase{"v1_barely_visible", "1", 1 / 255.0},
        OpacityCase{"v256_off", "256", 1.0},
        OpacityCase{"v0_off", "0", 1.0},
        OpacityCase{"minus5_off", "-5", 1.0},
        OpacityCase{"hex", "$80", 128 / 255.0},
        OpacityCase{"letters_unchanged", "abc", -1},
        OpacityCase{"empty_unchanged", "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Basket, ExitStoresThePositionAndSaves)
{
    ShowAt(210, 170);
    QSignalSpy closed(&basket, &TBasketDlg::Closed);
    Drag(20, 10);
    basket.miExit->trigger();

    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(basket.isVisible());
    // A separate object reads the file again, so the numbers come from the disk and not from the
    // settings in memory: 210 + 20 = 230 and 170 + 10 = 180.
    BasketSettings reread;
    reread.Load();
    EXPECT_EQ(reread.Options.PosLeft, 230);
    EXPECT_EQ(reread.Options.PosTop, 180);
}

TEST_F(Basket, AFailedSaveAtExitIsShownAndTheBasketStays)
{
    ShowAt(210, 170);
    ::chmod(path.c_str(), 0444);
    const std::string before = ReadFileBytes(path);
    // The recorder has to exist before Exit is triggered, as it takes the place of the box that
    // would otherwise wait for a user.
    MessageBoxRecorder boxes;
    QSignalSpy closed(&basket, &TBasketDlg::Closed);

    basket.miExit->trigger();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to write to " + path);
    // Only the icon bits are compared, so the buttons of the box are left open by this test.
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(basket.isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(Basket, DropFeedbackLastsHalfASecondFromTheFirstDrop)
{
    ShowAt(200, 150);
    basket.ShowDropFeedback();
    EXPECT_TRUE(basket.imgDrop->isVisible());
    EXPECT_FALSE(basket.imgDef->isVisible());
    ASSERT_TRUE(basket.Timer1->isActive());
    // Without the event loop turning the timer cannot fire, however busy the machine is.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // After the sleep less than 500 ms remain. A restart by the second call would lift the
    // remaining time back above left, so the comparison needs no exact timing.
    const int left = basket.Timer1->remainingTime();
    ASSERT_LT(left, 500);
    basket.ShowDropFeedback();
    EXPECT_LE(basket.Timer1->remainingTime(), left) << "a second drop does not restart the timer";

    WAIT_UNTIL(basket.imgDef->isVisible(), 2000);
    EXPECT_FALSE(basket.imgDrop->isVisible());
    EXPECT_FALSE(basket.Timer1->isActive());
}

// ---- drops through the window's handler

TEST_F(Basket, ADropWithoutTargetsIsRefusedWithTheMessage)
{
    ShowAt(200, 150);
    FakeDataObject data;
    // The length is given because the bytes include the closing zero of CF_TEXT; built from the
    // bare literal, the string would end before it.
    data.Add(CF_TEXT, std::string("hello\0", 6));
    MessageBoxRecorder boxes;

    // Starts as a copy so that the change to DROPEFFECT_NONE can be seen.
    DWORD effect = DROPEFFECT_COPY;
    basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, &effect, TMDropTypes{dtText});

    EXPECT_EQ(effect, DROPEFFECT_NONE) << "the drop is refused";
    EXPECT_TRUE(boxes.Boxes().empty()) << "no box while the drop is answered";
    // The handler returns first, and the box comes later from the event loop. That keeps the
    // program the drag came from from waiting on an open box.
    WAIT_UNTIL(boxes.Boxes().size() == 1u, 5000);
    EXPECT_TRUE(IsNoTargetOffer(boxes.Boxes()[0]));
    EXPECT_TRUE(basket.imgDef->isVisible()) << "no feedback";
    // The missing target is noticed before the content is asked for, so the data object was never
    // read.
    EXPECT_EQ(data.getDataCalls, 0);
}

TEST_F(Basket, QuickDropsWithoutTargetsAskOnceAndYesOpensOptions)
{
    ShowAt(200, 150);
    FakeDataObject data;
    data.Add(CF_TEXT, std::string("hello\0", 6));
    MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDYES);
    // Options, opened by Yes, is cancelled once it is up.
    QTimer closer;
    // Options opens at some point after the box has been answered, deep in the event loop, so a
    // single shot could come too early. The repeating timer looks every 10 ms and rejects the
    // dialog once it is visible.
    QObject::connect(&closer, &QTimer::timeout, [this] {
        if (options.isVisible())
            options.reject();
    });
    closer.start(10);
    QSignalSpy finished(&options, &QDialog::finished);

    basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtText});
    // The second drop comes before the event loop has turned, while the first offer is still
    // waiting to be shown. Both together must lead to a single box. The null pointer shows that
    // the handler also runs without an effect to fill in.
    basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtText});

    WAIT_UNTIL(finished.size() == 1, 5000);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "one box for drops in a row";
    EXPECT_TRUE(IsNoTargetOffer(boxes.Boxes()[0]));
}

TEST_F(Basket, ADropGoesToTheTargetChosenInTheMenu)
{
    const fs::path notes = fs::path(dir.path().toStdString()) / "notes";
    const fs::path web = fs::path(dir.path().toStdString()) / "web";
    fs::create_directories(notes);
    fs::create_directories(web);
    Prepare("[Targets]\nTarget_0=Notes\nTarget_1=Web\n[Target_0]\nPath=" + notes.string() +
            "\n[Target_1]\nPath=" + web.string() + "/\n[State]\nCurTarget=0\n");
    basket.show();
    // Position 2 is Target_1, because the placeholder is at 0. The file names row 0 as current, so
    // only this choice can send the drop to web.
    basket.miTargets->actions().at(2)->trigger();
    FakeDataObject data;
    data.Add(CF_TEXT, std::string("first line\r\nsecond\0", 20));

    basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtText});
    // The number of reads is noted as the handler returns. If the saving in the background went
    // back to the data object, the count would rise, and with a real drag that object may be gone
    // by then.
    const int fetched = data.getDataCalls;
    WaitForSaves();

    EXPECT_EQ(data.getDataCalls, fetched) << "the drag is not used after the drop handler";
    // The first line gives the file its name, and the saved text gets a line end after its last
    // line. The target path ends in "/", so this covers joining a name to such a path too.
    EXPECT_EQ(ReadFileBytes((web / "first line.txt").string()), "first line\r\nsecond\r\n");
    EXPECT_TRUE(fs::is_empty(notes));
    EXPECT_TRUE(basket.imgDrop->isVisible());
    EXPECT_FALSE(basket.imgDef->isVisible());
}

TEST_F(Basket, ADropIntoAMissingFolderFailsWithoutFeedback)
{
    Prepare("[Targets]\nTarget_0=Gone\n[Target_0]\nPath=" + (fs::path(dir.path().toStdString()) / "gone").string() + "\n");
    basket.show();
    FakeDataObject data;
    data.Add(CF_TEXT, std::string("x\0", 2));

    // Neither the success picture nor a box is expected for text that can't be written because its
    // target folder is missing. The vanished source files further down do lead to a box.
    MessageBoxRecorder boxes;
    basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtText});
    WaitForSaves();
    EXPECT_TRUE(basket.imgDef->isVisible());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// ---- paste, open the target folder, start with the desktop

class BasketExtras : public Basket {
protected:
    void SetUp() override
    {
        // The base class goes first, as it points the settings file at the temporary folder. The
        // notes folder is really created, so that a test can choose between an existing target and
        // a missing one.
        Basket::SetUp();
        notes = fs::path(dir.path().toStdString()) / "notes";
        fs::create_directories(notes);
    }
    void TearDown() override
    {
        // The clipboard belongs to the whole process and not to the fixture, so content left on it
        // would reach the next test.
        QGuiApplication::clipboard()->clear();
        Basket::TearDown();
    }
    void ShowWithTarget(const fs::path& folder)
    {
        Prepare("[Targets]\nTarget_0=Notes\n[Target_0]\nPath=" + folder.string() + "\n[State]\nCurTarget=0\n");
        basket.show();
    }

    fs::path notes;
};

TEST_F(BasketExtras, PasteSavesTheClipboardAsADropWithItsFeedback)
{
    ShowWithTarget(notes);
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("pasted note\nmore"));
    // The clipboard takes ownership of mime, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);

    basket.miPaste->trigger();
    WaitForSaves();

    // The pasted text has plain \n line ends, and the file gets \r\n, also after the last line,
    // just like dropped text.
    EXPECT_EQ(ReadFileBytes((notes / "pasted note.txt").string()), "pasted note\r\nmore\r\n");
    EXPECT_TRUE(basket.imgDrop->isVisible());
}

TEST_F(BasketExtras, PasteWithoutTargetsTellsAsADropDoes)
{
    ShowAt(200, 150);
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    MessageBoxRecorder boxes;
    basket.miPaste->trigger();
    WAIT_UNTIL(boxes.Boxes().size() == 1u, 5000);
    EXPECT_TRUE(IsNoTargetOffer(boxes.Boxes()[0]));
}

TEST_F(BasketExtras, PastingAnEmptyClipboardDoesNothing)
{
    ShowAt(200, 150);  // no targets either: still no message
    QGuiApplication::clipboard()->clear();
    MessageBoxRecorder boxes;
    // An empty clipboard is settled before the targets are looked at. Otherwise this basket, which
    // has no target, would bring up the offer to open Options.
    basket.miPaste->trigger();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(basket.imgDef->isVisible());
}

TEST_F(BasketExtras, OpenFolderOpensTheCurrentTargetsFolder)
{
    ShowWithTarget(notes);
    // Stands in for the desktop's handler, so the test can compare the address and no file manager
    // starts.
    FileUrlRecorder opener;
    MessageBoxRecorder boxes;
    basket.miOpenFolder->trigger();
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(notes.string()))});
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(BasketExtras, OpenFolderTellsWhenTheFolderIsMissingOrNoTargetExists)
{
    const fs::path gone = fs::path(dir.path().toStdString()) / "gone";
    ShowWithTarget(gone);
    FileUrlRecorder opener;
    MessageBoxRecorder boxes;
    basket.miOpenFolder->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(IsErrorBox(boxes.Boxes()[0], platform::Ansi("目标文件夹不存在：") + "\n" + gone.string()));
    EXPECT_TRUE(opener.opened.isEmpty());

    // An empty file is not the same as no file: without one, the first show would make the
    // download folder a target, and the case without targets would not arise. A second basket is
    // needed because the first has already loaded its target.
    Prepare("");
    TBasketDlg empty;
    empty.show();
    // Drops the box of the first half, so that the count below is about the second basket alone.
    boxes.Clear();
    empty.miOpenFolder->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(IsNoTargetOffer(boxes.Boxes()[0]));
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(BasketExtras, StartAtLoginFollowsTheAutostartFile)
{
    // The start entry is written below XDG_CONFIG_HOME. Pointing that at the temporary folder
    // keeps the test away from the real autostart folder of whoever runs it.
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    const fs::path config = fs::path(dir.path().toStdString()) / "config";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    const fs::path entry = config / "autostart" / "dropbasket.desktop";
    ShowAt(200, 150);

    basket.miAutostart->trigger();
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(basket.miAutostart->isChecked());
    basket.miAutostart->trigger();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(basket.miAutostart->isChecked());

    // Made or removed elsewhere: the check mark follows when the menu opens.
    fs::create_directories(entry.parent_path());
    WriteFileBytes(entry, "[Desktop Entry]\n");
    emit basket.PopupMenu1->aboutToShow();
    EXPECT_TRUE(basket.miAutostart->isChecked());

    // A null array means the variable was not set at all, which differs from set but empty, so it
    // has to be removed again and not set to "".
    if (savedXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedXdg);
}

// Another basket rewrote the file with fewer targets and left it read-only: Options cannot keep
// its undo copy, Cancel reloads the one row, and the menu must follow before the next drop.
TEST_F(Basket, CancelAfterTheFileLostRowsRebuildsTheMenuAndTheNextDropIsSaved)
{
    const fs::path notes = fs::path(dir.path().toStdString()) / "notes";
    fs::create_directories(notes);
    Prepare("[Targets]\nTarget_0=Notes\nTarget_1=Web\n[Target_0]\nPath=" + notes.string() +
            "\n[Target_1]\nPath=/nowhere\n[State]\nCurTarget=1\n");
    basket.show();
    ASSERT_EQ(basket.GetCheckedTarget(basket.miTargets), 2);
    // Rewrites the file behind the running basket, which still has two rows in memory and in its
    // menu, with row 1 as the current one.
    Prepare("[Targets]\nTarget_0=Notes\n[Target_0]\nPath=" + notes.string() + "\n");
    ::chmod(path.c_str(), 0444);
    MessageBoxRecorder boxes;

    AnswerOptions(false);
    basket.miOptions->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "the undo copy could not be written";
    EXPECT_EQ(Captions(), QStringList({"(&0). Notes"}));
    // Row 1 no longer exists, so the check mark falls back to the first target, position 1. The
    // drop below then goes to notes and raises no further box.
    EXPECT_EQ(basket.GetCheckedTarget(basket.miTargets), 1);

    FakeDataObject data;
    data.Add(CF_TEXT, std::string("kept\0", 5));
    basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtText});
    WaitForSaves();
    EXPECT_TRUE(fs::exists(notes / "kept.txt"));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(Basket, ADropOntoAnItemWhoseRowIsGoneIsRefusedWithTheMessage)
{
    Prepare("[Targets]\nTarget_0=Notes\n[Target_0]\nPath=" + dir.path().toStdString() + "\n");
    basket.show();
    // Makes menu and settings disagree on purpose: the item "Gone" carries row 1, while the
    // settings hold row 0 alone. The handler must check the chosen row against the settings and
    // treat it like a missing target.
    basket.BuildTargetsMenu(basket.miTargets, {{"Notes", 0}, {"Gone", 1}});
    basket.miTargets->actions().at(2)->trigger();
    FakeDataObject data;
    data.Add(CF_TEXT, std::string("lost\0", 5));
    MessageBoxRecorder boxes;

    basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtText});

    WAIT_UNTIL(boxes.Boxes().size() == 1u, 5000);
    EXPECT_TRUE(IsNoTargetOffer(boxes.Boxes()[0]));
    EXPECT_EQ(data.getDataCalls, 0);
    EXPECT_TRUE(basket.imgDef->isVisible()) << "no feedback";
}

TEST_F(Basket, FilesNotSavedAreNamedInOneBoxAndOnlyAWrittenFileShowsSuccess)
{
    const fs::path target = fs::path(dir.path().toStdString()) / "target";
    const fs::path sources = fs::path(dir.path().toStdString()) / "sources";
    fs::create_directories(target);
    fs::create_directories(sources);
    WriteFileBytes(sources / "kept.txt", "kept");
    Prepare("[Targets]\nTarget_0=T\n[Target_0]\nPath=" + target.string() + "\n");
    basket.show();
    const std::string gone1 = (sources / "gone1.txt").string(), gone2 = (sources / "gone2.txt").string();

    {
        FakeDataObject data;  // every file vanished before the drop
        // DropFilesBytes packs the paths into the form CF_HDROP data has. Neither file exists, so
        // nothing can be written: one box has to name both, and the success picture must stay
        // away.
        data.Add(CF_HDROP, platform::DropFilesBytes({gone1, gone2}));
        MessageBoxRecorder boxes;
        basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtFiles});
        WaitForSaves();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(IsErrorBox(boxes.Boxes()[0]));
        EXPECT_NE(boxes.Boxes()[0].text.find(gone1), std::string::npos);
        EXPECT_NE(boxes.Boxes()[0].text.find(gone2), std::string::npos);
        EXPECT_TRUE(basket.imgDef->isVisible()) << "no success";
        EXPECT_TRUE(fs::is_empty(target));
    }
    {
        FakeDataObject data;
        // One file is gone and one is there. A single written file is enough for the success
        // picture, while the box still names the missing one, so both signs appear for the same
        // drop.
        data.Add(CF_HDROP, platform::DropFilesBytes({gone1, (sources / "kept.txt").string()}));
        MessageBoxRecorder boxes;
        basket.moddSimpleDrop(basket.modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtFiles});
        WaitForSaves();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_NE(boxes.Boxes()[0].text.find(gone1), std::string::npos);
        EXPECT_TRUE(basket.imgDrop->isVisible());
        EXPECT_EQ(ReadFileBytes((target / "kept.txt").string()), "kept");
    }
}

// ---- the Targets submenu

class TargetsMenu : public Basket {
protected:
    void Build(const std::vector<std::string>& names, int curTarget)
    {
        // CurTarget has to be set before the menu is built, as building reads it to choose the
        // checked item and may correct it. The Object slot of each entry gets its row number.
        Settings().Options.CurTarget = curTarget;
        StringList list;
        for (std::size_t i = 0; i < names.size(); ++i)
            list.push_back({names[i], static_cast<int>(i)});
        basket.BuildTargetsMenu(basket.miTargets, list);
    }
    // Positions count from the placeholder at 0, so the target of row n is Item(n + 1).
    QAction* Item(int position) { return basket.miTargets->actions().at(position); }
};

TEST_F(TargetsMenu, WithoutTargetsOnlyThePlaceholderShows)
{
    Build({}, 0);
    EXPECT_EQ(Captions(), QStringList({"无(&Z)"}));
    // The placeholder is checked but disabled: it shows that there is nothing to choose and can't
    // be triggered. Its position 0 is what GetCheckedTarget reports for "no target".
    EXPECT_TRUE(basket.miTargetEmpty->isChecked());
    EXPECT_FALSE(basket.miTargetEmpty->isEnabled());
    EXPECT_EQ(basket.GetCheckedTarget(basket.miTargets), 0);
}

// A stored current target, the menu position that should be checked for it, and the value that
// should stand in the settings afterwards.
struct CheckCase {
    const char* name;
    int curTarget;
    int checkedPosition;
    int curTargetAfter;
};

class TargetsMenuCheck : public TargetsMenu, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(TargetsMenuCheck, ChecksTheCurrentTargetOrTheFirst)
{
    const CheckCase& c = GetParam();
    Build({"Notes", "Web", "Pics"}, c.curTarget);
    EXPECT_EQ(Captions(), QStringList({"(&0). Notes", "(&1). Web", "(&2). Pics"}));
    EXPECT_FALSE(basket.miTargetEmpty->isVisible());
    EXPECT_EQ(basket.GetCheckedTarget(basket.miTargets), c.checkedPosition);
    int checked = 0;
    // Adds up the check marks of the three targets. GetCheckedTarget reports a single position, so
    // a second checked item would go unseen without this sum.
    for (int p = 1; p <= 3; ++p)
        checked += Item(p)->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(Settings().Options.CurTarget, c.curTargetAfter);
}

// With three targets, rows 1 and 2 are kept and checked at positions 2 and 3. The values 5 and -1
// name no row, so the first item is checked and CurTarget itself is set to 0.
INSTANTIATE_TEST_SUITE_P(CurTarget, TargetsMenuCheck,
    ::testing::Values(CheckCase{"second", 1, 2, 1}, CheckCase{"last", 2, 3, 2},
                      CheckCase{"beyond_the_list", 5, 1, 0}, CheckCase{"negative", -1, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetsMenu, ChoosingAnItemMakesItCurrent)
{
    Build({"Notes", "Web", "Pics"}, 1);
    Item(3)->trigger();
    EXPECT_TRUE(Item(3)->isChecked());
    EXPECT_FALSE(Item(2)->isChecked());
    // The setting gets the row, 2, while the menu reports the position, 3.
    EXPECT_EQ(Settings().Options.CurTarget, 2);
    EXPECT_EQ(basket.GetCheckedTarget(basket.miTargets), 3);
    EXPECT_TRUE(basket.miTargetEmpty->isChecked()) << "the placeholder is in another radio group";
}

TEST_F(TargetsMenu, TwelveTargetsAndRebuilding)
{
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("T" + std::to_string(i));
    Build(names, 0);
    // Building twice finds items left over from the first time: twelve targets and the placeholder
    // make 13 actions, where leftovers would make 25. The captions count from 0, so T10 stands at
    // position 11.
    Build(names, 11);
    ASSERT_EQ(basket.miTargets->actions().size(), 13) << "old items are removed first";
    EXPECT_EQ(Item(11)->text(), "(&10). T10");
    EXPECT_EQ(Item(12)->text(), "(&11). T11");
    EXPECT_EQ(basket.GetCheckedTarget(basket.miTargets), 12);
    EXPECT_EQ(Item(12)->data().toInt(), 11);

    Build({"Only"}, 0);
    EXPECT_EQ(Captions(), QStringList({"(&0). Only"}));
}

TEST_F(TargetsMenu, TagsComeFromTheObjectSlot)
{
    Settings().Options.CurTarget = 0;
    // A 0 in the slot counts as empty, so "c", third in the list, gets 2. For "a" both readings
    // give 0.
    basket.BuildTargetsMenu(basket.miTargets, {{"a", 0}, {"b", 7}, {"c", 0}});
    EXPECT_EQ(Item(1)->data().toInt(), 0);
    EXPECT_EQ(Item(2)->data().toInt(), 7);
    EXPECT_EQ(Item(3)->data().toInt(), 2) << "an empty slot gives the position";
    Item(2)->trigger();
    // Choosing an item stores its tag and not its place: "b" stands second, yet CurTarget becomes
    // 7.
    EXPECT_EQ(Settings().Options.CurTarget, 7);
}

// ---- saving in the background

// A big file that is mostly a hole: cheap to make, copied in several chunks.
void MakeBigFile(const fs::path& file, std::uintmax_t size)
{
    WriteFileBytes(file, "head");
    // truncate makes the file longer without writing data, and the added part reads as zeros. A
    // fatal assertion needs a function that returns void, which is why this helper gives nothing
    // back.
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
}

std::set<std::string> Names(const fs::path& folder)
{
    // A set makes the comparison independent of the order in which the folder is listed. Hidden
    // files are listed too, so a partial copy left under another name would make the exact
    // comparisons below fail.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Saves run against a gate that holds the copying at each chunk, so a test can look at a save that
// is halfway or end it there, without depending on the speed of the machine. gate.Pass lets one
// chunk through and gate.Open all that follow.
class BasketSaving : public Basket {
protected:
    void SetUp() override
    {
        Basket::SetUp();
        fs::create_directories(Target());
        fs::create_directories(Sources());
        WriteFileBytes(Sources() / "first.txt", "finished");
        MakeBigFile(Sources() / "big.bin", 3 * kCopyChunkBytes);
        // Has to be in place before the first drop, or the copy would run past the gate unseen.
        basket.Saves->Queue().SetChunkEvent(gate.Event());
    }
    void TearDown() override
    {
        // A copy may still be held when a test ends. The gate belongs to this class and is
        // destroyed before the basket of the base class, so it has to be opened while it still
        // exists.
        gate.Open();
        Basket::TearDown();
    }

    fs::path Root() const { return fs::path(dir.path().toStdString()); }
    fs::path Target() const { return Root() / "target"; }
    fs::path Sources() const { return Root() / "sources"; }

    void ShowWithTarget(int type = 0, const std::string& info = "")
    {
        Prepare("[Targets]\nTarget_0=T\n[Target_0]\nPath=" + Target().string() + "\nType=" + std::to_string(type) +
                "\nInfo=" + info + "\n[State]\nPosLeft=200\nPosTop=150\n");
        basket.show();
    }

    // Drops files (and more entries) through the handler; the drag is gone when it returns.
    void DropFiles(const std::vector<std::string>& names, std::vector<std::pair<CLIPFORMAT, std::string>> more = {},
                   TMDropTypes types = {dtFiles})
    {
        // The data object lives in this function alone. Whatever the background save needs must
        // have been taken from it by the time the handler returns.
        FakeDataObject drag;
        for (auto& [format, bytes] : more)
            drag.Add(format, bytes);
        std::vector<std::string> paths;
        for (const auto& name : names)
            paths.push_back((Sources() / name).string());
        drag.Add(CF_HDROP, platform::DropFilesBytes(paths));
        basket.moddSimpleDrop(basket.modd, &drag, 0, {0, 0}, nullptr, types);
    }

    // Drops first.txt and big.bin and waits until big.bin's first chunk is held.
    void DropAndHoldMidCopy()
    {
        gate.Pass();  // first.txt
        DropFiles({"first.txt", "big.bin"});
        // first.txt is small and makes one chunk, which Pass lets through. The second chunk
        // counted is the first of big.bin, and the gate holds it, so from here on one file is
        // finished and one is a third done.
        ASSERT_TRUE(gate.WaitForChunks(2));
        ASSERT_FALSE(fs::exists(Target() / "big.bin")) << "no name before it is whole";
    }

    CopyGate gate;
};

TEST_F(BasketSaving, ProgressShowsOverThePictureAndTheFeedbackWhenTheSaveEnds)
{
    ShowWithTarget();
    DropFiles({"big.bin"});
    ASSERT_TRUE(gate.WaitForChunks(1));
    // The copy is held at its first chunk by now, so a hidden overlay is due to the delay and not
    // to a save that hasn't begun.
    EXPECT_TRUE(basket.Saves->Overlay()->isHidden()) << "not before half a second";

    WAIT_UNTIL(basket.Saves->Overlay()->isVisible(), 5000);
    EXPECT_EQ(basket.imgDef->toolTip().toStdString(),
              "正在保存 1/1 个文件，" + ByteSizeText(kCopyChunkBytes) + " / " + ByteSizeText(3 * kCopyChunkBytes));
    // One of three chunks is done, so the fraction is a third, and the tooltip names the same two
    // sizes. As the gate holds the copy, neither value can move on while they are compared.
    EXPECT_NEAR(basket.Saves->Overlay()->Fraction(), 1.0 / 3, 1e-9);
    EXPECT_EQ(basket.Saves->Overlay()->geometry(), basket.imgDef->geometry());
    EXPECT_FALSE(basket.imgDrop->isVisible()) << "no feedback before the save has ended";

    gate.Open();
    WaitForSaves();
    EXPECT_EQ(fs::file_size(Target() / "big.bin"), 3 * kCopyChunkBytes);
    EXPECT_TRUE(basket.imgDrop->isVisible());
    EXPECT_TRUE(basket.Saves->Overlay()->isHidden());
    EXPECT_TRUE(basket.imgDef->toolTip().contains("已保存 big.bin")) << "the progress gives way to the last drop";
}

TEST_F(BasketSaving, ADropThatWroteNothingShowsNoFeedback)
{
    ShowWithTarget();
    MessageBoxRecorder boxes;
    DropFiles({"vanished.txt"});
    WaitForSaves();
    EXPECT_TRUE(basket.imgDef->isVisible());
    EXPECT_FALSE(basket.Timer1->isActive());
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "the file not saved is named";
    EXPECT_NE(boxes.Boxes()[0].text.find("vanished.txt"), std::string::npos);
}

TEST_F(BasketSaving, ABoxAStepRaisesAppearsAfterThatDropFinished)
{
    ShowWithTarget(1, "T");
    MessageBoxRecorder boxes;
    // The drop offers HTML with an incomplete header besides the file, so one step fails while the
    // other one still has its copying to do.
    DropFiles({"big.bin"}, {{static_cast<CLIPFORMAT>(CF_HTML), "Version:1.0\r\nStartHTML:10\r\nEndHTML:20\r\n"}},
              {dtHTML, dtFiles});
    ASSERT_TRUE(gate.WaitForChunks(1));  // the HTML step has failed; the copy runs
    // Lets the event loop turn for a while, so that a box raised too early would have its chance
    // to appear before the check that there is none.
    QTest::qWait(50);
    EXPECT_TRUE(boxes.Boxes().empty());

    gate.Open();
    WAIT_UNTIL(boxes.Boxes().size() == std::size_t{1}, 20000);
    EXPECT_EQ(boxes.Boxes()[0].text, "'' is not a valid integer value");
    EXPECT_EQ(boxes.Boxes()[0].caption, platform::Ansi("错误"));
    EXPECT_EQ(fs::file_size(Target() / "big.bin"), 3 * kCopyChunkBytes) << "shown once the drop had finished";
}

TEST_F(BasketSaving, CancelFromTheMenuStopsTheCopyAndKeepsFinishedFiles)
{
    ShowWithTarget();
    DropAndHoldMidCopy();
    DropFiles({"first.txt"});  // waits behind, and is forgotten
    emit basket.PopupMenu1->aboutToShow();
    ASSERT_TRUE(basket.miCancelSave->isVisible());
    EXPECT_EQ(basket.miCancelSave->text(), QStringLiteral("取消保存(&C)"));

    basket.miCancelSave->trigger();
    WaitForSaves();
    // The exact set proves three things at once: the finished file is kept, big.bin is missing and
    // no partial copy lies beside them.
    EXPECT_EQ(Names(Target()), std::set<std::string>{"first.txt"});
    EXPECT_TRUE(basket.imgDef->isVisible()) << "a cancelled drop gives no feedback";
}

// Exit from the menu and a close from the window manager (Alt+F4, WM_DELETE_WINDOW) ask the same.
struct ExitWay {
    const char* name;
    bool menu;
    int answer;
};

class BasketExitMidCopy : public BasketSaving, public ::testing::WithParamInterface<ExitWay> {};

TEST_P(BasketExitMidCopy, AsksAndOnYesCancelsAndEnds)
{
    const bool yes = GetParam().answer == IDYES;
    ShowWithTarget();
    DropAndHoldMidCopy();
    DropFiles({"first.txt"});  // queued behind: never lost without the question
    QSignalSpy closed(&basket, &TBasketDlg::Closed);
    // The recorder gives this answer to each box, so the same test body runs through both Yes and
    // No.
    MessageBoxRecorder boxes(GetParam().answer);

    if (GetParam().menu)
        basket.miExit->trigger();
    else
        basket.close();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, platform::Ansi("正在保存文件，退出将取消保存。确定要退出吗？"));
    EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(boxes.Boxes()[0].type & MB_DEFMASK, MB_DEFBUTTON2) << "No, which keeps the save, is the default";
    // Yes closes the basket once. No keeps it open, and Closed, which other code may take as the
    // end of the program, must not be sent.
    EXPECT_EQ(closed.count(), yes ? 1 : 0);
    EXPECT_EQ(basket.isVisible(), !yes);
    if (yes) {
        EXPECT_FALSE(basket.Saves->Saving()) << "the save stopped before the end";
        EXPECT_EQ(Names(Target()), std::set<std::string>{"first.txt"});
        if (GetParam().menu) {
            EXPECT_NE(ReadFileBytes(path).find("PosLeft=200"), std::string::npos);
        }
    } else {
        // After No the copy must still be running and able to finish. Opening the gate only now
        // shows that the question itself did no harm to the save: big.bin arrives with all three
        // chunks.
        EXPECT_TRUE(basket.Saves->Saving());
        gate.Open();
        WaitForSaves();
        EXPECT_EQ(fs::file_size(Target() / "big.bin"), 3 * kCopyChunkBytes);
    }
}

// Two ways to leave times two answers. The menu and the window close have to behave alike, so
// neither can get past the question.
INSTANTIATE_TEST_SUITE_P(Ways, BasketExitMidCopy,
                         ::testing::Values(ExitWay{"MenuYes", true, IDYES}, ExitWay{"MenuNo", true, IDNO},
                                           ExitWay{"WindowCloseYes", false, IDYES},
                                           ExitWay{"WindowCloseNo", false, IDNO}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BasketSaving, UpdatingDuringASaveAsksTheExitQuestionFirst)
{
    ShowWithTarget();
    DropAndHoldMidCopy();
    MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDYES);  // update now
    boxes.QueueAnswer(IDNO);   // but do not cancel the save
    UrlRecorder desktop;

    // Calls the checker's handler by hand, as if a check had just finished, so no network is
    // needed. The first box offers the update and takes the queued Yes; the second is the exit
    // question and takes the No, so no page is opened.
    basket.MUpdateChecker1->OnCheckDone()(basket.MUpdateChecker1);

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, platform::Ansi("正在保存文件，退出将取消保存。确定要退出吗？"));
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(basket.Saves->Saving());
}

TEST_F(BasketSaving, ALogoutCancelsWithoutAQuestionAndLeavesNoPartialFile)
{
    ShowWithTarget();
    DropAndHoldMidCopy();
    MessageBoxRecorder boxes;

    // When the call returns the save must already be over, since a session that is ending leaves
    // no time to wait for it. The gate is still closed, so the copy can only have ended by being
    // cancelled.
    basket.SessionEnding();

    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(basket.Saves->Saving());
    EXPECT_EQ(Names(Target()), std::set<std::string>{"first.txt"});
}

TEST(BasketSignal, SigtermMidCopyEndsTheLoopAndLeavesNoPartialFile)
{
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    fs::create_directories(root / "target");
    WriteFileBytes(root / "first.txt", "finished");
    MakeBigFile(root / "big.bin", 3 * kCopyChunkBytes);
    SetSettingsFile((root / "dropbasket.ini").string());
    WriteFileBytes(root / "dropbasket.ini", "[Targets]\nTarget_0=T\n[Target_0]\nPath=" + (root / "target").string() + "\n");
    // Held by a pointer so that the test can destroy the basket itself, before it looks at the
    // target folder.
    auto basket = std::make_unique<TBasketDlg>();
    basket->show();
    CopyGate gate;
    basket->Saves->Queue().SetChunkEvent(gate.Event());
    QuitOnTerminationSignals();

    gate.Pass();
    FakeDataObject drag;
    drag.Add(CF_HDROP, platform::DropFilesBytes({(root / "first.txt").string(), (root / "big.bin").string()}));
    basket->moddSimpleDrop(basket->modd, &drag, 0, {0, 0}, nullptr, {dtFiles});
    ASSERT_TRUE(gate.WaitForChunks(2));
    ASSERT_FALSE(fs::exists(root / "target" / "big.bin")) << "no name before it is whole";

    ::raise(SIGTERM);
    // A way out in case the signal is not noticed: the loop then ends with 1 after 20 seconds and
    // the check for 0 fails, where the test would otherwise hang.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Destroying the basket must end the held copy, as the gate still lets nothing through. Only
    // after that is the folder's content final.
    basket.reset();

    EXPECT_EQ(Names(root / "target"), std::set<std::string>{"first.txt"});
    SetSettingsFile("");
}

}  // namespace

namespace {

TEST_F(BasketSaving, TheTooltipAndTheMarkNameTheCurrentTargetAndTheLastDrop)
{
    ShowWithTarget();
    const QString where = "T（" + QString::fromStdString(Target().string()) + "）";
    EXPECT_TRUE(basket.testAttribute(Qt::WA_AlwaysShowToolTips)) << "also while another program is active";
    EXPECT_EQ(basket.imgDef->toolTip(), "保存到 " + where);
    EXPECT_EQ(basket.Mark->Mark(), QChar('T'));

    gate.Open();
    DropFiles({"first.txt"});
    WaitForSaves();
    // The first line stays the current target, and the last drop is added below it. The end of the
    // second line is left open, as only its start is compared.
    const QStringList lines = basket.imgDef->toolTip().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "保存到 " + where);
    EXPECT_TRUE(lines[1].startsWith("已保存 first.txt 到 " + where + "，")) << lines[1].toStdString();
}

TEST_F(Basket, TheMarkFollowsTheTargetChosenInTheMenu)
{
    Prepare("[Targets]\nTarget_0=notes\nTarget_1=网页\n[State]\nCurTarget=0\n");
    basket.show();
    // The mark is the first character of the target's name, as a capital: "notes" gives N.
    EXPECT_EQ(basket.Mark->Mark(), QChar('N'));
    basket.miTargets->actions().at(2)->trigger();
    // 0x7F51 is the first character of the second target's name. Choosing the target must change
    // both the mark and the tooltip at once.
    EXPECT_EQ(basket.Mark->Mark(), QChar(0x7F51));
    EXPECT_TRUE(basket.imgDef->toolTip().startsWith("保存到 网页"));
}

class BasketNotify : public ::testing::TestWithParam<bool> {};

// One notification per drop that saved something, only with Notify on; none for a drop that saved nothing.
TEST_P(BasketNotify, FollowsTheOption)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    // Named after the case: a connection's name outlives its bus.
    const QString suffix = GetParam() ? "-on" : "-off";
    QDBusConnection server = QDBusConnection::connectToBus(QString::fromUtf8(bus.Address()), "server" + suffix);
    NotificationsStandIn notifications;
    ASSERT_TRUE(server.registerObject("/org/freedesktop/Notifications", &notifications, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));

    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    fs::create_directories(root / "target");
    SetSettingsFile((root / "dropbasket.ini").string());
    WriteFileBytes(root / "dropbasket.ini", "[Targets]\nTarget_0=Notes\n[Target_0]\nPath=" + (root / "target").string() +
                                                "\n[Basket]\nNotify=" + (GetParam() ? "1" : "0") + "\n");
    TBasketDlg basket;
    // The process's session bus may have been looked for before this bus existed.
    delete basket.Notifier;
    // The notifier gets its connection from this function, which leads to the private bus. The one
    // the basket made for itself is deleted first, so that it can't send as well.
    basket.Notifier = new DropNotifier(&basket, [&bus, suffix] {
        return QDBusConnection::connectToBus(QString::fromUtf8(bus.Address()), "basket" + suffix);
    });
    basket.show();
    MessageBoxRecorder boxes;
    for (const char* text : {"one\0", "two\0"}) {
        FakeDataObject drag;
        // Four bytes are three letters and the closing zero. The two drops give one.txt and
        // two.txt.
        drag.Add(CF_TEXT, std::string(text, 4));
        basket.moddSimpleDrop(basket.modd, &drag, 0, {0, 0}, nullptr, {dtText});
        WAIT_UNTIL(!basket.Saves->Saving(), 20000);
        QCoreApplication::sendPostedEvents();
    }
    FakeDataObject vanished;
    // The third drop names a file that isn't there. It saves nothing, so even with Notify on the
    // number of notifications must stay at two.
    vanished.Add(CF_HDROP, platform::DropFilesBytes({(root / "vanished").string()}));
    basket.moddSimpleDrop(basket.modd, &vanished, 0, {0, 0}, nullptr, {dtFiles});
    WAIT_UNTIL(!basket.Saves->Saving(), 20000);
    QCoreApplication::sendPostedEvents();

    if (GetParam()) {
        WAIT_UNTIL(notifications.shown.size() == std::size_t(2), 10000);
        EXPECT_EQ(notifications.shown[0].summary, "已保存 one.txt");
        EXPECT_EQ(notifications.shown[1].summary, "已保存 two.txt");
        EXPECT_TRUE(notifications.shown[0].body.startsWith("到 Notes（"));
    }
    // What a wrongly sent notification would need to arrive: a round trip through the bus.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                      "org.freedesktop.DBus", "ListNames"));
    QCoreApplication::processEvents();
    // Checked after the round trip for both cases, so a late third notification, or one sent with
    // the option off, is still counted.
    EXPECT_EQ(notifications.shown.size(), GetParam() ? 2u : 0u);
    SetSettingsFile("");
}

// ---- settings that outlive the session

TEST_F(Basket, OkInOptionsAndATargetChoiceWriteTheFileAtOnce)
{
    Prepare("[Targets]\nTarget_0=Notes\nTarget_1=Web\n[Target_0]\nPath=/n\n[Target_1]\nPath=/w\n");
    basket.show();
    // Reads the file anew on each call. The prepared file has no opacity at all, so the text can
    // only appear once the settings are written.
    auto opacityIn = [this] { return ReadFileBytes(path).find("Opacity=200") != std::string::npos; };

    QTimer::singleShot(0, &options, [this] {
        options.editBasOpacity->setText(QStringLiteral("200"));
        options.reject();
    });
    basket.miOptions->trigger();
    EXPECT_FALSE(opacityIn()) << "Cancel writes nothing new";

    QTimer::singleShot(0, &options, [this] {
        options.editBasOpacity->setText(QStringLiteral("200"));
        options.accept();
    });
    basket.miOptions->trigger();
    EXPECT_TRUE(opacityIn()) << "OK wrote the file";

    // Row 1 becomes current, and the file must show it without an exit. A basket that ends without
    // its menu would otherwise forget the choice.
    basket.miTargets->actions().at(2)->trigger();
    EXPECT_NE(ReadFileBytes(path).find("CurTarget=1"), std::string::npos) << "the target choice is in the file";
}

TEST_F(Basket, ALogoutStoresThePositionButNeverBeforeTheSettingsWereRead)
{
    Prepare("[Targets]\nTarget_0=Notes\n[Target_0]\nPath=/n\n[State]\nPosLeft=5\n");
    const std::string before = ReadFileBytes(path);
    TBasketDlg unshown;
    // This basket was never shown and so never read the file. Storing now would put the defaults
    // in its place: the position would go from 5 to 200 and the target would be lost.
    unshown.StoreAtLogout();
    EXPECT_EQ(ReadFileBytes(path), before) << "defaults stored over the file";

    ShowAt(300, 200);
    // Moved by code and not by a drag, so the stored position has to come from the window itself
    // at the moment of the logout.
    basket.move(320, 240);
    basket.StoreAtLogout();
    const std::string after = ReadFileBytes(path);
    EXPECT_NE(after.find("PosLeft=320"), std::string::npos) << after;
    EXPECT_NE(after.find("PosTop=240"), std::string::npos) << after;
}

TEST_F(Basket, AnotherStartShowsTheDroppedPictureOnce)
{
    ShowAt(200, 150);
    // Borrows the picture of a successful drop as a sign of life, though nothing was saved, and
    // must give way to the normal picture again by itself.
    basket.NoticeFromAnotherStart();
    EXPECT_TRUE(basket.imgDrop->isVisible());
    WAIT_UNTIL(basket.imgDef->isVisible(), 2000);
    EXPECT_FALSE(basket.imgDrop->isVisible());
}

TEST(BasketFirstStart, NoSettingsFileGivesTheDownloadFolderAsTheOneTarget)
{
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    const fs::path downloads = root / "home" / "下载文件";
    fs::create_directories(downloads);
    fs::create_directories(root / "config");
    // The folder is found through user-dirs.dirs, where $HOME has to be replaced. Both variables
    // point into the temporary folder, so the real home is neither read nor written.
    WriteFileBytes(root / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/下载文件\"\n");
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString((root / "home").string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
    const fs::path ini = root / "dropbasket.ini";
    SetSettingsFile(ini.string());

    {
        TBasketDlg basket;
        basket.show();
        ASSERT_EQ(Settings().Targets.size(), 1u);
        EXPECT_EQ(Settings().Targets[0].Name, platform::Ansi("下载"));
        EXPECT_EQ(Settings().Targets[0].Path, downloads.string());
        EXPECT_TRUE(fs::exists(ini)) << "kept at once";
        EXPECT_TRUE(basket.imgDef->toolTip().contains(QString::fromStdString(downloads.string())))
            << basket.imgDef->toolTip().toStdString();
    }
    {
        // The file exists now: a second start takes what it holds, and makes nothing.
        WriteFileBytes(ini, "[Targets]\n");
        // The file now exists but lists no targets. An empty list is the user's own choice then,
        // and the download folder must not come back.
        TBasketDlg again;
        again.show();
        EXPECT_TRUE(Settings().Targets.empty());
    }

    SetSettingsFile("");
    // Put back for the tests that follow in the same process.
    qputenv("HOME", savedHome);
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

// Runs the test above once with the option off and once with it on.
INSTANTIATE_TEST_SUITE_P(Option, BasketNotify, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace

namespace {

// Three targets, each with a folder of its own and row 0 current, and one text drag that becomes
// chosen.txt. Finding that file in a, b or c tells which way of choosing took effect.
class BasketChoosing : public Basket {
protected:
    void SetUp() override
    {
        Basket::SetUp();
        for (const char* name : {"a", "b", "c"})
            fs::create_directories(Root() / name);
        Prepare("[Targets]\nTarget_0=A\nTarget_1=B\nTarget_2=C\n[Target_0]\nPath=" + (Root() / "a").string() +
                "\n[Target_1]\nPath=" + (Root() / "b").string() + "\n[Target_2]\nPath=" + (Root() / "c").string() +
                "\n[State]\nCurTarget=0\n");
        basket.show();
        // The tiles are made once the basket is on screen.
        WAIT_UNTIL(basket.Tiles->TileCount() == 3, 5000);
        drag.Add(CF_TEXT, std::string("chosen\0", 7));
    }
    fs::path Root() const { return fs::path(dir.path().toStdString()); }

    // Answers the menu the Shift drop opens: the item of row, or Esc when row is -1.
    void AnswerMenu(int row)
    {
        // Set before the drop, because the handler shows the menu and waits in it. The timer runs
        // in the menu's own loop and finds it as the active popup.
        QTimer::singleShot(0, [row] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << "the drop asks with a menu";
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            // The key is the row's digit: row 1 sends '1', which matches the accelerator in "(&1).
            // B". This fits rows 0 to 9, as a single key can't name a higher one.
            if (row < 0)
                QTest::keyClick(menu, Qt::Key_Escape);
            else
                QTest::keyClick(menu, static_cast<char>('0' + row));  // the item's accelerator
        });
    }

    FakeDataObject drag;
};

TEST_F(BasketChoosing, ADropOnATileSavesIntoItsTargetAndKeepsTheCurrentOne)
{
    ASSERT_EQ(basket.Tiles->TileCount(), 3);
    DWORD effect = DROPEFFECT_COPY;
    // The tile is reached through its own drop target, with DragEnter before Drop as a real drag
    // would send them.
    basket.Tiles->TileTarget(2)->DropTarget()->DragEnter(&drag, 0, {0, 0}, &effect);
    basket.Tiles->TileTarget(2)->DropTarget()->Drop(&drag, 0, {0, 0}, &effect);
    WaitForSaves();
    EXPECT_EQ(ReadFileBytes(Root() / "c" / "chosen.txt"), "chosen\r\n");
    EXPECT_TRUE(fs::is_empty(Root() / "a"));
    // Position 1 is row 0. A drop on a tile chooses a target for that drop alone, so neither the
    // check mark nor the setting may move.
    EXPECT_EQ(basket.GetCheckedTarget(basket.miTargets), 1) << "the current target stays";
    EXPECT_EQ(Settings().Options.CurTarget, 0);
}

TEST_F(BasketChoosing, AQuickDropSavesIntoTheCurrentTargetAndNeverUnfolds)
{
    DWORD effect = DROPEFFECT_COPY;
    basket.modd->DropTarget()->DragEnter(&drag, 0, {0, 0}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // Entering the basket starts the timer that would unfold the tiles. The drop has to stop it,
    // or the tiles would open after the drag is already over.
    EXPECT_TRUE(basket.Tiles->LingerTimer().isActive());
    basket.modd->DropTarget()->Drop(&drag, 0, {0, 0}, &effect);
    EXPECT_FALSE(basket.Tiles->LingerTimer().isActive());
    EXPECT_TRUE(basket.Tiles->isHidden());
    WaitForSaves();
    EXPECT_EQ(ReadFileBytes(Root() / "a" / "chosen.txt"), "chosen\r\n");
}

TEST_F(BasketChoosing, ShiftAtTheDropAsksAndSavesIntoThePickedTarget)
{
    // Queued before the drop, which won't return until the menu has been answered.
    AnswerMenu(1);
    DWORD effect = DROPEFFECT_COPY;
    basket.moddSimpleDrop(basket.modd, &drag, MK_SHIFT, {200, 200}, &effect, {dtText});
    WaitForSaves();
    EXPECT_EQ(ReadFileBytes(Root() / "b" / "chosen.txt"), "chosen\r\n");
    EXPECT_TRUE(fs::is_empty(Root() / "a"));
    // As with the tiles, the pick counts for this one drop and the current target stays at row 0.
    EXPECT_EQ(Settings().Options.CurTarget, 0);
}

TEST_F(BasketChoosing, EscInTheShiftMenuSavesNothingAndRefusesTheDrop)
{
    AnswerMenu(-1);
    DWORD effect = DROPEFFECT_COPY;
    basket.moddSimpleDrop(basket.modd, &drag, MK_SHIFT, {200, 200}, &effect, {dtText});
    WaitForSaves();
    // Leaving the menu is treated as a refusal, so the program the drag came from is told that
    // nothing was taken. The loop below makes sure that the current target didn't get the text
    // instead.
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(fs::is_empty(Root() / name)) << name;
}

}  // namespace
