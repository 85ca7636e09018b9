/*
 * Drives the options dialog and its item dialog with simulated clicks and keys, then checks the
 * rows, fields, message boxes and dialog result. The fixture points the settings file into a
 * temporary folder, because opening the dialog writes its state there and every close other than
 * OK restores it. Control nests: a click on "+" or a double click returns only after the item
 * dialog has closed, so the code acting inside that dialog must be armed through WhenShown
 * beforehand. Answers to message boxes are likewise queued before the click that raises them.
 */
#include "settings/dialogs/OptionsU.h"
#include "settings/dialogs/RadioGroup.h"
#include "settings/SettingsPath.h"
#include "settings/dialogs/TargetItemU.h"

#include "platform/winapi/CodePage.h"
#include "support/MessageBoxRecorder.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

// Stands outside the unnamed namespace so that argument-dependent lookup finds it when std::vector
// and GoogleTest compare rows.
static bool operator==(const TargetItem& a, const TargetItem& b)
{
    return a.Name == b.Name && a.Path == b.Path && a.Type == b.Type && a.Info == b.Info;
}

// GoogleTest picks this up to print all four fields of a row when a comparison fails.
static void PrintTo(const TargetItem& t, std::ostream* os)
{
    *os << "{" << t.Name << ", " << t.Path << ", " << t.Type << ", " << t.Info << "}";
}

namespace {

// Runs act once the modal dialog is up; closes it with Cancel if act left it open, so no test hangs.
std::shared_ptr<bool> WhenShown(QDialog& dlg, std::function<void()> act)
{
    // Shared between the caller and the timer's lambda, so the caller can still read it after the
    // timer is gone.
    auto ran = std::make_shared<bool>(false);
    // Polls from the event loop that the modal dialog runs. As a child of the dialog, the timer is
    // destroyed with it even if the dialog is not shown.
    auto* timer = new QTimer(&dlg);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&dlg, act, ran, timer] {
        if (!dlg.isVisible())
            return;
        // Stopped before act runs: act may spin an event loop of its own, for instance by opening
        // a message box, and a second tick would run it again.
        timer->stop();
        // The lambda belongs to a connection of this timer, so a direct delete here would destroy
        // the captures while they are in use.
        timer->deleteLater();
        *ran = true;
        act();
        // While the dialog is open, the click that opened it cannot return. Rejecting it turns a
        // hang into an ordinary test failure.
        if (dlg.isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dlg.reject();
        }
    });
    timer->start();
    return ran;
}

// Clicks where the box or circle is drawn, as a user does; the button's far right is no hit.
void ClickIndicator(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// A click toggles, so it is sent only when the state differs. The check afterwards catches a click
// that missed the indicator.
void SetTicked(QCheckBox* box, bool ticked)
{
    if (box->isChecked() != ticked)
        ClickIndicator(box);
    EXPECT_EQ(box->isChecked(), ticked);
}

// Fixture that holds both dialogs and the message box recorder. Open starts a round, Select and
// Add act as the user would, and Rows, Names and Selected read the outcome back.
class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row() places targets in "a" and the tests edit or add with "b", so a changed path can be
        // told from an unchanged one.
        QDir(dir.path()).mkdir("a");
        QDir(dir.path()).mkdir("b");
        SetSettingsFile(dir.filePath("dropbasket.ini").toStdString());
    }
    void TearDown() override
    {
        // Rejecting restores the opening state from the settings file, so it has to happen while
        // the path still points into the temporary folder.
        if (opt.isVisible())
            opt.reject();
        SetSettingsFile("");
    }

    std::string Folder(const char* name) const { return dir.filePath(name).toStdString(); }

    // Rows as the settings held them when the dialog was opened.
    void Open(const std::vector<TargetItem>& targets, const QString& opacity = "192", bool noTaskBar = true)
    {
        // Some tests open the same dialog several times, so rows of an earlier round must go
        // first.
        opt.lvTargets->clear();
        for (const TargetItem& t : targets)
            opt.AddRow(t);
        opt.editBasOpacity->setText(opacity);
        opt.chkNoTaskBar->setChecked(noTaskBar);
        // The widgets are filled before this call because showing the dialog saves their state as
        // the one to return to.
        opt.show();
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&opt));
    }

    // The names equal the one-based positions, so Names() shows directly how rows moved: "1 3 2 4
    // 5" means that the third went up by one.
    void OpenFive() { Open({Row("1"), Row("2"), Row("3"), Row("4"), Row("5")}); }

    TargetItem Row(const char* name, int type = 0, const char* info = "") const { return {name, Folder("a"), type, info}; }

    std::vector<TargetItem> Rows() const
    {
        std::vector<TargetItem> rows;
        // Reads through RowTarget rather than from the cell texts, so type and info are compared
        // as well.
        for (int i = 0; i < opt.lvTargets->topLevelItemCount(); ++i)
            rows.push_back(opt.RowTarget(i));
        return rows;
    }
    std::string Names() const
    {
        std::string names;
        // Joins the names with single blanks in row order, which lets a test compare the whole
        // order with one string.
        for (const TargetItem& t : Rows())
            names += (names.empty() ? "" : " ") + t.Name;
        return names;
    }
    std::set<int> Selected() const
    {
        std::set<int> rows;
        for (int i = 0; i < opt.lvTargets->topLevelItemCount(); ++i)
            if (opt.lvTargets->topLevelItem(i)->isSelected())
                rows.insert(i);
        return rows;
    }

    QPoint RowCentre(int row) const
    {
        QTreeWidgetItem* item = opt.lvTargets->topLevelItem(row);
        // A row outside the visible part has no point in the viewport to click, so it is scrolled
        // into view before its rectangle is taken.
        opt.lvTargets->scrollToItem(item);
        return opt.lvTargets->visualItemRect(item).center();
    }
    // Clicks the first row, Ctrl+clicks the others, as a user selects several rows.
    void Select(const std::set<int>& rows)
    {
        // An empty set therefore leaves nothing selected. Otherwise the first plain click starts a
        // new selection and each Ctrl+click adds a row to it.
        opt.lvTargets->clearSelection();
        bool first = true;
        for (int row : rows) {
            QTest::mouseClick(opt.lvTargets->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              RowCentre(row));
            first = false;
        }
        // Guards the tests against acting on the wrong rows when a click did not land.
        ASSERT_EQ(Selected(), rows);
    }

    // Opens the item dialog with "+", fills it as a user would and confirms it.
    void Add(const char* name, const std::string& path, int type, bool text, bool url)
    {
        // Capturing the parameters by reference works because the lambda runs during the click on
        // btnAdd below, before Add returns. The name and path are typed without clearing, relying
        // on "+" to present both fields empty.
        auto ran = WhenShown(item, [&] {
            QTest::keyClicks(item.editName, name);
            QTest::keyClicks(item.editPath, QString::fromStdString(path));
            ClickIndicator(item.rgType->Button(type));
            SetTicked(item.chkText, text);
            SetTicked(item.chkURL, url);
            QTest::mouseClick(item.Button1, Qt::LeftButton);
        });
        QTest::mouseClick(opt.btnAdd, Qt::LeftButton);
        EXPECT_TRUE(*ran);
    }

    void ClickOk() { QTest::mouseClick(opt.Button5, Qt::LeftButton); }

    // Declared first and so destroyed last: the folder outlives both dialogs.
    QTemporaryDir dir;
    TOptionsDlg opt;
    TTargetItemDlg item;
    MessageBoxRecorder boxes;
};

// --- Opacity check on OK ---------------------------------------------------------------------

struct OpacityCase {
    // Names the generated test and identifies the case in failure output.
    const char* label;
    // Sent key by key and expected to stand unchanged in the field after OK.
    const char* typed;
    const char* error;   // nullptr: accepted
};

void PrintTo(const OpacityCase& c, std::ostream* os) { *os << c.label; }

// Expected when the text does not parse as a whole number; the range message below is for text
// that parses but lies outside 1 to 256.
const char* const kNumberError = "输入了不正确的数字！";
const char* const kRangeError = "输入的不透明度值超出范围，只能在1到256之间！";

class OpacityOnOk : public OptionsDialog, public ::testing::WithParamInterface<OpacityCase> {};

TEST_P(OpacityOnOk, AcceptsOnlyWholeNumbersFrom1To256AsTyped)
{
    const OpacityCase& c = GetParam();
    Open({Row("Docs")});
    // Typing into the cleared field, instead of calling setText, sends the text through the same
    // key handling as a user's input. The comparison after OK shows that nothing was filtered or
    // rewritten.
    opt.editBasOpacity->clear();
    QTest::keyClicks(opt.editBasOpacity, c.typed);
    ClickOk();

    EXPECT_EQ(opt.editBasOpacity->text(), QString(c.typed));
    if (!c.error) {
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_FALSE(opt.isVisible());
        EXPECT_EQ(opt.result(), QDialog::Accepted);
        return;
    }
    // A refused value gives exactly one error box, keeps the dialog open and leaves the rows
    // alone.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The literals are converted with platform::Ansi because the recorder holds text in the system
    // code page.
    EXPECT_TRUE(IsErrorBox(boxes.Boxes()[0], platform::Ansi(c.error)));
    EXPECT_TRUE(opt.isVisible());
    EXPECT_EQ(Names(), "Docs");
}

// Hex counts with either prefix: "$FF" is 255 and passes, while "0x101" is 257 and misses the
// range by one. "2147483648" is one more than a signed 32-bit integer can hold, so it is reported
// as no number rather than as out of range. A blank is accepted in front but not behind.
INSTANTIATE_TEST_SUITE_P(Options, OpacityOnOk,
    ::testing::Values(
        OpacityCase{"Zero", "0", kRangeError},
        OpacityCase{"AboveRange", "257", kRangeError},
        OpacityCase{"Negative", "-5", kRangeError},
        OpacityCase{"HexBeyondRange", "0x101", kRangeError},
        OpacityCase{"One", "1", nullptr},
        OpacityCase{"Max", "256", nullptr},
        OpacityCase{"LeadingBlanks", " 12", nullptr},
        OpacityCase{"DollarHex", "$FF", nullptr},
        OpacityCase{"ZeroXHex", "0x80", nullptr},
        OpacityCase{"PlusSign", "+7", nullptr},
        OpacityCase{"Letters", "abc", kNumberError},
        OpacityCase{"Empty", "", kNumberError},
        OpacityCase{"TrailingBlank", "12 ", kNumberError},
        OpacityCase{"Beyond32Bits", "2147483648", kNumberError},
        OpacityCase{"DollarAlone", "$", kNumberError},
        OpacityCase{"Fraction", "1.5", kNumberError}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Undo through the settings file ----------------------------------------------------------

TEST_F(OptionsDialog, EveryCloseOtherThanOkBringsBackTheOpeningState)
{
    // Mixes info letters and a type without an icon, so that the restore is checked for each field
    // and not only for the names.
    const std::vector<TargetItem> opening{Row("Docs", 0, ""), Row("Web", 1, "TU"), Row("Odd", 5, "U")};
    // The three ways out besides OK: the dialog's own button, the Escape key and closing the
    // window.
    const std::function<void()> closers[] = {
        [&] { QTest::mouseClick(opt.Button6, Qt::LeftButton); },
        [&] { QTest::keyClick(&opt, Qt::Key_Escape); },
        [&] { opt.close(); },
    };
    for (const auto& close : closers) {
        // Every closer gets a fresh start from the same opening state, on the same dialog object.
        Open(opening, "100", false);
        Add("New", Folder("b"), 1, true, false);
        Select({0});
        // Has to be queued first, since the question is asked while the click on btnDel is still
        // running.
        boxes.QueueAnswer(IDYES);
        QTest::mouseClick(opt.btnDel, Qt::LeftButton);
        Select({0});
        QTest::mouseClick(opt.btnDown, Qt::LeftButton);
        // Docs Web Odd gains New at the end, loses Docs, and then Web moves down past Odd. The
        // assertion makes sure there is something to undo.
        ASSERT_EQ(Names(), "Odd Web New");
        opt.editBasOpacity->setText("50");
        QTest::mouseClick(opt.chkNoTaskBar, Qt::LeftButton);
        ASSERT_TRUE(opt.chkNoTaskBar->isChecked());

        close();
        EXPECT_FALSE(opt.isVisible());
        EXPECT_EQ(opt.result(), QDialog::Rejected);
        // Added, deleted and moved rows are all reversed together, along with both options below.
        EXPECT_EQ(Rows(), opening);
        EXPECT_EQ(opt.editBasOpacity->text(), "100");
        EXPECT_FALSE(opt.chkNoTaskBar->isChecked());
    }
}

TEST_F(OptionsDialog, OkKeepsTheEditsAndTheFieldsStayPut)
{
    // Unusual values, so that a reset to the defaults or a reload would show up.
    opt.FPosLeft = 31;
    opt.FPosTop = 32;
    opt.FCurTarget = 0;
    Open({Row("Docs"), Row("Web")});
    Select({0});
    QTest::mouseClick(opt.btnDown, Qt::LeftButton);
    ClickOk();
    EXPECT_EQ(opt.result(), QDialog::Accepted);
    EXPECT_EQ(Names(), "Web Docs");
    // The current target is a position: whatever now stands first is current.
    EXPECT_EQ(opt.FCurTarget, 0);
    EXPECT_EQ(opt.FPosLeft, 31);
    EXPECT_EQ(opt.FPosTop, 32);
}

TEST_F(OptionsDialog, OpensWithAnErrorBoxWhenTheFileCannotBeWritten)
{
    // The parent folder does not exist, so the file cannot be created when the dialog saves its
    // opening state. The failure is reported in a box and the dialog still appears.
    SetSettingsFile(dir.filePath("missing-folder/dropbasket.ini").toStdString());
    Open({Row("Docs")});
    EXPECT_TRUE(opt.isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Only the fixed part of the message is compared, as the rest depends on the temporary path.
    EXPECT_NE(boxes.Boxes()[0].text.find("Unable to write to"), std::string::npos);
    // The mask leaves only the icon bits, so the check does not depend on the button flags.
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONERROR);
}

// --- Adding ----------------------------------------------------------------------------------

TEST_F(OptionsDialog, AddingANameEqualButForCaseAsksAndOverwritesTheFirstMatchOnYes)
{
    for (int answer : {IDNO, IDYES}) {
        // Docs and DOCS both equal the typed "dOCs" but for case; only the first of them may
        // change.
        const std::vector<TargetItem> opening{Row("Docs"), Row("Web", 1, "U"), Row("DOCS")};
        Open(opening);
        // The recorder lives through both rounds, and the count below must cover this round alone.
        boxes.Clear();
        boxes.QueueAnswer(answer);
        Add("dOCs", Folder("b"), 1, true, true);

        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, platform::Ansi("同名目标已经存在，是否覆盖？"));
        EXPECT_EQ(boxes.Boxes()[0].caption, platform::Ansi("警告"));
        EXPECT_EQ(boxes.Boxes()[0].type, MB_YESNO | MB_ICONWARNING);
        std::vector<TargetItem> expected = opening;
        // The row takes over the new spelling as well as path, type and info. With both boxes
        // ticked the info is written as "TU".
        if (answer == IDYES)
            expected[0] = {"dOCs", Folder("b"), 1, "TU"};
        EXPECT_EQ(Rows(), expected) << (answer == IDYES ? "Yes" : "No");
        // Closes the dialog so that the next round can open it again.
        opt.reject();
    }
}

TEST_F(OptionsDialog, AddingANewNameAppendsWithoutTouchingTheSelection)
{
    Open({Row("Docs"), Row("Web")});
    Select({0});
    Add("Mail", Folder("b"), 0, false, true);
    EXPECT_TRUE(boxes.Boxes().empty());
    // Only the URL box was ticked, hence "U". The new row goes to the end and does not become
    // selected, as the last check shows.
    EXPECT_EQ(Rows().back(), (TargetItem{"Mail", Folder("b"), 0, "U"}));
    EXPECT_EQ(Names(), "Docs Web Mail");
    EXPECT_EQ(Selected(), std::set<int>{0});
}

TEST_F(OptionsDialog, AddingPreparesAnEmptyEnabledNameAndKeepsFormatAndBoxes)
{
    Open({Row("Docs", 1, "UT")});
    Select({0});
    // Editing first leaves the item dialog with a disabled name, format 1 and both boxes ticked,
    // which is the state that adding must partly reset.
    auto edit = WhenShown(item, [&] { QTest::mouseClick(item.Button2, Qt::LeftButton); });
    QTest::mouseDClick(opt.lvTargets->viewport(), Qt::LeftButton, {}, RowCentre(0));
    ASSERT_TRUE(*edit);
    // Without this precondition the later check for an enabled name would prove nothing.
    ASSERT_FALSE(item.editName->isEnabled());

    bool enabled = false, text = false, url = false;
    QString name, path;
    // Differs from every expected index, including the -1 for no chosen format, so a value that
    // was not read cannot pass.
    int format = -2;
    auto add = WhenShown(item, [&] {
        enabled = item.editName->isEnabled();
        name = item.editName->text();
        path = item.editPath->text();
        format = item.rgType->ItemIndex();
        text = item.chkText->isChecked();
        url = item.chkURL->isChecked();
        QTest::mouseClick(item.Button2, Qt::LeftButton);
    });
    QTest::mouseClick(opt.btnAdd, Qt::LeftButton);
    ASSERT_TRUE(*add);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(name, "");
    EXPECT_EQ(path, "");
    // Format and boxes carry over from the previous use, whereas name and path start empty.
    EXPECT_EQ(format, 1);
    EXPECT_TRUE(text);
    EXPECT_TRUE(url);
    EXPECT_EQ(Names(), "Docs");
}

// --- Deleting --------------------------------------------------------------------------------

TEST_F(OptionsDialog, DeletingRemovesExactlyTheSelectedRowsOnYes)
{
    OpenFive();
    // Rows 1 and 3 are the ones named "2" and "4".
    Select({1, 3});
    boxes.QueueAnswer(IDNO);
    QTest::mouseClick(opt.btnDel, Qt::LeftButton);
    EXPECT_EQ(Names(), "1 2 3 4 5");

    // The rows are not selected again: answering No must have kept the selection for this second
    // click.
    boxes.QueueAnswer(IDYES);
    QTest::mouseClick(opt.btnDel, Qt::LeftButton);
    EXPECT_EQ(Names(), "1 3 5");

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, platform::Ansi("确实要删除这些目标吗？"));
    EXPECT_EQ(boxes.Boxes()[0].caption, platform::Ansi("警告"));
    EXPECT_EQ(boxes.Boxes()[0].type, MB_YESNO | MB_ICONWARNING);
}

TEST_F(OptionsDialog, DeletingAsksEvenWithNothingSelected)
{
    OpenFive();
    opt.lvTargets->clearSelection();
    // Yes is the answer that would delete, so the unchanged list shows that an empty selection
    // removes nothing.
    boxes.QueueAnswer(IDYES);
    QTest::mouseClick(opt.btnDel, Qt::LeftButton);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(Names(), "1 2 3 4 5");
}

// --- Moving ----------------------------------------------------------------------------------

struct MoveCase {
    const char* label;
    // Zero-based row indices before the move; selectedAfter holds them after it.
    std::set<int> selected;
    bool up;
    const char* order;
    std::set<int> selectedAfter;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.label; }

class MoveBlock : public OptionsDialog, public ::testing::WithParamInterface<MoveCase> {};

// The block reaches from the first to the last selected row and takes unselected rows between them
// along. With rows 1 and 3 selected, moving up shifts 2 3 4 by one place and puts 1 behind them,
// giving "2 3 4 1 5" with rows 0 and 2 selected.
TEST_P(MoveBlock, ShiftsTheBlockAndPutsTheNeighbourAtItsOtherEnd)
{
    const MoveCase& c = GetParam();
    OpenFive();
    Select(c.selected);
    QTest::mouseClick(c.up ? opt.btnUp : opt.btnDown, Qt::LeftButton);
    EXPECT_EQ(Names(), c.order);
    EXPECT_EQ(Selected(), c.selectedAfter);
    int first = 0, last = 0;
    opt.GetSelectedRange(first, last);
    // With nothing selected, both ends of the range are -1.
    EXPECT_EQ(first, c.selectedAfter.empty() ? -1 : *c.selectedAfter.begin());
    EXPECT_EQ(last, c.selectedAfter.empty() ? -1 : *c.selectedAfter.rbegin());
}

// A block that already touches the edge stays as it is, selection included: {0, 2} moved up does
// not let row 2 advance alone.
INSTANTIATE_TEST_SUITE_P(Options, MoveBlock,
    ::testing::Values(
        MoveCase{"SecondAndFourthUp", {1, 3}, true, "2 3 4 1 5", {0, 2}},
        MoveCase{"SecondAndFourthDown", {1, 3}, false, "1 5 2 3 4", {2, 4}},
        MoveCase{"TopUp", {0}, true, "1 2 3 4 5", {0}},
        MoveCase{"BottomDown", {4}, false, "1 2 3 4 5", {4}},
        MoveCase{"BlockTouchingTopUp", {0, 2}, true, "1 2 3 4 5", {0, 2}},
        MoveCase{"MiddleUp", {2}, true, "1 3 2 4 5", {1}},
        MoveCase{"MiddleDown", {2}, false, "1 2 4 3 5", {3}},
        MoveCase{"NoneUp", {}, true, "1 2 3 4 5", {}},
        MoveCase{"NoneDown", {}, false, "1 2 3 4 5", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OptionsDialog, MovingKeepsEveryFieldOfTheRows)
{
    const std::vector<TargetItem> opening{Row("Docs", 0, ""), Row("Web", 1, "TU"), Row("Odd", 5, "x")};
    Open(opening);
    Select({2});
    QTest::mouseClick(opt.btnUp, Qt::LeftButton);
    EXPECT_EQ(Rows(), (std::vector<TargetItem>{opening[0], opening[2], opening[1]}));
    // The icon travels with its row: Odd has type 5 and no icon, while Web with type 1 has one and
    // now stands last.
    EXPECT_TRUE(opt.lvTargets->topLevelItem(1)->icon(0).isNull());
    EXPECT_FALSE(opt.lvTargets->topLevelItem(2)->icon(0).isNull());
}

// --- Editing ---------------------------------------------------------------------------------

struct EditCase {
    const char* label;
    int type;
    const char* info;
    // Index of the radio button shown, or -1 when none is.
    int shownFormat;
    bool shownText;
    bool shownUrl;
    const char* storedInfo;   // after OK with the boxes left as shown
    int storedType;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.label; }

class EditTarget : public OptionsDialog, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTarget, ShowsTheRowAndWritesBackPathInfoAndType)
{
    const EditCase& c = GetParam();
    Open({Row("Docs"), {"Web", Folder("a"), c.type, c.info}});
    // A previous use leaves the other state in the item dialog.
    item.chkText->setChecked(!c.shownText);
    item.chkURL->setChecked(!c.shownUrl);
    // Picks an index other than the expected one. For the expected -1 it picks 0, so the dialog
    // has to clear the choice actively.
    item.rgType->SetItemIndex(c.shownFormat == 0 ? 1 : 0);
    Select({1});

    bool nameEnabled = true, text = false, url = false;
    QString name, path;
    int format = -2;
    // Everything is read before the path is changed and OK clicked, so the values are those the
    // dialog showed on opening.
    auto ran = WhenShown(item, [&] {
        nameEnabled = item.editName->isEnabled();
        name = item.editName->text();
        path = item.editPath->text();
        format = item.rgType->ItemIndex();
        text = item.chkText->isChecked();
        url = item.chkURL->isChecked();
        item.editPath->clear();
        QTest::keyClicks(item.editPath, QString::fromStdString(Folder("b")));
        QTest::mouseClick(item.Button1, Qt::LeftButton);
    });
    QTest::mouseDClick(opt.lvTargets->viewport(), Qt::LeftButton, {}, RowCentre(1));
    ASSERT_TRUE(*ran);

    EXPECT_FALSE(nameEnabled);
    EXPECT_EQ(name, "Web");
    EXPECT_EQ(path, QString::fromStdString(Folder("a")));
    EXPECT_EQ(format, c.shownFormat);
    EXPECT_EQ(text, c.shownText);
    EXPECT_EQ(url, c.shownUrl);
    // Info and type are rebuilt from the controls: "xUy" comes back as "U", "UT" as "TU", and type
    // 5 as the 1 that was displayed.
    EXPECT_EQ(Rows()[1], (TargetItem{"Web", Folder("b"), c.storedType, c.storedInfo}));
    EXPECT_EQ(Rows()[0], Row("Docs"));
}

// Only upper-case T and U tick a box. Types above the last format show as HTML and negative ones
// show no choice; both are stored back in that reduced form.
INSTANTIATE_TEST_SUITE_P(Options, EditTarget,
    ::testing::Values(
        EditCase{"EmptyInfo", 0, "", 0, false, false, "", 0},
        EditCase{"InfoUT", 1, "UT", 1, true, true, "TU", 1},
        EditCase{"InfoTOnly", 0, "T", 0, true, false, "T", 0},
        EditCase{"LowerCaseLettersDoNotCount", 0, "tu", 0, false, false, "", 0},
        EditCase{"LettersAmongOthers", 0, "xUy", 0, false, true, "U", 0},
        EditCase{"TypeFiveShowsHtml", 5, "", 1, false, false, "", 1},
        EditCase{"NegativeTypeShowsNone", -3, "", -1, false, false, "", -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OptionsDialog, InfoLettersAreCharactersNotTrailBytesInGbk)
{
    // Restores the code page in its destructor, so a failed assertion that leaves the test early
    // does not carry GBK into later tests.
    struct Gbk {
        // Member initialisers run before the constructor body, so this still sees the old code
        // page.
        const platform::CodePage previous = platform::SystemCodePage();
        Gbk() { platform::SetSystemCodePage("GBK"); }
        ~Gbk() { platform::SetSystemCodePage(previous); }
    } gbk;
    // The second bytes of these two characters are 'T' and 'U'.
    const std::string trailBytes = platform::Ansi("慣擴");
    // Confirms that the conversion gave two-byte characters whose second bytes are plain letters.
    // The hex escapes end before T and U, as neither is a hex digit.
    ASSERT_EQ(trailBytes, "\x91T\x94U");
    // The second case appends a real U, which must count even though it follows a trail byte of
    // the same value.
    for (const auto& [info, text, url] : {std::tuple{trailBytes, false, false},
                                          std::tuple{trailBytes + "U", false, true}}) {
        Open({{"Docs", Folder("a"), 0, info}});
        Select({0});
        bool shownText = true, shownUrl = true;
        auto ran = WhenShown(item, [&] {
            shownText = item.chkText->isChecked();
            shownUrl = item.chkURL->isChecked();
            QTest::mouseClick(item.Button2, Qt::LeftButton);
        });
        QTest::mouseDClick(opt.lvTargets->viewport(), Qt::LeftButton, {}, RowCentre(0));
        EXPECT_TRUE(*ran);
        EXPECT_EQ(shownText, text);
        EXPECT_EQ(shownUrl, url);
        opt.reject();
    }
}

TEST_F(OptionsDialog, EditingAnEmptyNamedTargetCannotBeConfirmed)
{
    Open({Row("")});
    Select({0});
    auto ran = WhenShown(item, [&] {
        // The name field is disabled while editing, so these keys do not reach it and the name
        // stays empty.
        QTest::keyClicks(item.editName, "typed");
        QTest::mouseClick(item.Button1, Qt::LeftButton);
        // A refused OK leaves the item dialog open, so the test has to cancel it itself.
        EXPECT_TRUE(item.isVisible());
        QTest::mouseClick(item.Button2, Qt::LeftButton);
    });
    QTest::mouseDClick(opt.lvTargets->viewport(), Qt::LeftButton, {}, RowCentre(0));
    ASSERT_TRUE(*ran);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, platform::Ansi("目标名不可为空！"));
    EXPECT_EQ(Rows(), std::vector<TargetItem>{Row("")});
}

TEST_F(OptionsDialog, EditingTakesTheFirstSelectedRowAndCancelChangesNothing)
{
    Open({Row("Docs"), Row("Web"), Row("Mail")});
    Select({1, 2});
    QString name;
    auto ran = WhenShown(item, [&] {
        name = item.editName->text();
        SetTicked(item.chkURL, true);
        QTest::mouseClick(item.Button2, Qt::LeftButton);
    });
    // Called directly because a real double click would first reduce the selection to the clicked
    // row. With rows 1 and 2 selected, the first of them, Web, is edited.
    opt.lvTargetsDblClick(opt.lvTargets);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(name, "Web");
    EXPECT_EQ(Rows(), (std::vector<TargetItem>{Row("Docs"), Row("Web"), Row("Mail")}));
}

TEST_F(OptionsDialog, DoubleClickOnTheEmptyPartOpensNothing)
{
    Open({Row("Docs")});
    Select({0});
    // Should the dialog open after all, this cancels it and sets the flag, so the test fails
    // instead of hanging.
    auto ran = WhenShown(item, [&] { QTest::mouseClick(item.Button2, Qt::LeftButton); });
    // Five pixels above the viewport's lower edge, well below the only row.
    const QPoint below = opt.lvTargets->viewport()->rect().bottomLeft() + QPoint(20, -5);
    QTest::mouseClick(opt.lvTargets->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(opt.lvTargets->viewport(), Qt::LeftButton, {}, below);
    // Gives the 5 ms timer several ticks in which to notice a dialog that opened.
    QTest::qWait(50);
    EXPECT_FALSE(*ran);
}

}  // namespace
