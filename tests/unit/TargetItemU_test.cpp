/*
 * Drives the target item dialog through real key and mouse events and checks what it accepts,
 * refuses and reports. The fixture shows the dialog, makes a temporary tree the current directory
 * so that relative paths resolve there, and records message boxes instead of leaving them to a
 * user. Browsing goes through a replaceable folder picker, which a stub takes over and hands back
 * when it is destroyed. The last tests cover the index limits of the radio group on its own.
 */
#include "settings/dialogs/RadioGroup.h"
#include "settings/dialogs/TargetItemU.h"

#include "platform/winapi/CodePage.h"
#include "support/MessageBoxRecorder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A folder with a subfolder "sub" and a file "file.txt"; the current directory while it lives.
class TempTree {
public:
    // The old directory is read in the initialiser, before the body changes it.
    TempTree() : previousCwd_(QDir::currentPath())
    {
        QDir(dir_.path()).mkdir("sub");
        QFile file(dir_.filePath("file.txt"));
        file.open(QIODevice::WriteOnly);
        QDir::setCurrent(dir_.path());
    }
    // The destructor body runs before the members are destroyed, so the process has left the
    // folder by the time dir_ deletes it.
    ~TempTree() { QDir::setCurrent(previousCwd_); }
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previousCwd_;
};

class TargetItemDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg.show();
        // A failed ASSERT in SetUp keeps the test body from running on a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    void Type(QLineEdit* edit, const QString& text)
    {
        // keyClicks adds to what the field already holds, so the old text has to go first.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    TTargetItemDlg dlg;
    TempTree tree;
    MessageBoxRecorder boxes;
};

TEST_F(TargetItemDialog, IsTheOneInstance) { EXPECT_EQ(TargetItemDlg, &dlg); }

// Uses no fixture, because the fixture's own dialog would already be the one instance. The null
// pointer at the start also shows that earlier dialogs cleared it on destruction.
TEST(TargetItemDialogOnFirstUse, IsMadeOnceWhenNoneExists)
{
    ASSERT_EQ(TargetItemDlg, nullptr);
    // The leading :: is needed: within this namespace the plain name means the fixture class,
    // which hides the function.
    TTargetItemDlg* made = ::TargetItemDialog();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(TargetItemDlg, made);
    EXPECT_EQ(::TargetItemDialog(), made);
    // The caller may delete the dialog, and its destructor resets the global pointer.
    delete made;
    EXPECT_EQ(TargetItemDlg, nullptr);
}

struct CloseCase {
    const char* label;
    const char* name;
    QString path;   // typed as it stands
    const char* error;  // nullptr: OK closes the dialog
};

// Found by GoogleTest through the argument's type; without it a failure would print the raw bytes
// of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.label; }

// The fixture already derives from testing::Test, so the parameter is added through the interface
// class; TestWithParam would bring in a second Test base.
class CheckOnOk : public TargetItemDialog, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CheckOnOk, ReportsOnlyTheFirstFailureAndKeepsTheEntries)
{
    const CloseCase& c = GetParam();
    Type(dlg.editName, QString::fromUtf8(c.name));
    Type(dlg.editPath, c.path);
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);

    if (!c.error) {
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        return;
    }
    // Exactly one box, even for BothEmpty, where name and path both fail: the name is checked
    // first and ends the check.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(IsErrorBox(boxes.Boxes()[0], platform::Ansi(c.error)));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.editName->text(), QString::fromUtf8(c.name));
    EXPECT_EQ(dlg.editPath->text(), c.path);
}

// Nothing is trimmed. A blank path passes the check for emptiness and then fails as a missing
// folder, "sub " does not find sub, and a name of two blanks is accepted. file.txt exists but is
// no folder, so it gets the same message as a missing path.
INSTANTIATE_TEST_SUITE_P(TargetItem, CheckOnOk,
    ::testing::Values(
        CloseCase{"BothEmpty", "", "", "目标名不可为空！"},
        CloseCase{"NameOnly", "Docs", "", "目标路径不可为空！"},
        CloseCase{"PathIsAFile", "Docs", "file.txt", "目标路径不存在！"},
        CloseCase{"PathMissing", "Docs", "nowhere", "目标路径不存在！"},
        CloseCase{"PathOfBlanks", "Docs", " ", "目标路径不存在！"},
        CloseCase{"FolderWithTrailingBlank", "Docs", "sub ", "目标路径不存在！"},
        CloseCase{"RelativeFolder", "Docs", "sub", nullptr},
        CloseCase{"AbsoluteFolder", "Docs", QDir::tempPath(), nullptr},
        CloseCase{"NameOfBlanks", "  ", "sub", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TargetItemDialog, EveryWayOtherThanOkClosesWithoutChecks)
{
    const std::function<void()> closers[] = {
        [&] { QTest::mouseClick(dlg.Button2, Qt::LeftButton); },
        [&] { QTest::keyClick(&dlg, Qt::Key_Escape); },
        [&] { dlg.close(); },
    };
    for (const auto& close : closers) {
        // The closer of the round before hid the dialog, so it has to be shown again.
        dlg.show();
        ASSERT_TRUE(dlg.isVisible());
        close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TargetItemDialog, CancelStillClosesAfterARefusedOk)
{
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    QTest::mouseClick(dlg.Button2, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The one box is from the refused OK; cancelling added none.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(TargetItemDialog, DisabledEmptyNameCanNeverBeConfirmed)
{
    Type(dlg.editPath, "sub");
    dlg.editName->setEnabled(false);
    // A disabled field takes no keys, so the name stays empty and OK is refused although the path
    // is good.
    QTest::keyClicks(dlg.editName, "x");
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, platform::Ansi("目标名不可为空！"));
}

// Records what the folder picker was asked and answers with a fixed choice.
class PickerStub {
public:
    explicit PickerStub(QString answer)
    {
        // The setter hands back the picker it replaces, which the destructor puts in again. The
        // lambda writes into this object, so it must not stay installed after the stub is gone.
        previous_ = TTargetItemDlg::SetFolderPicker([this, answer](QWidget* owner, const QString& title, const QString& start) {
            owner_ = owner;
            title_ = title;
            start_ = start;
            return answer;
        });
    }
    ~PickerStub() { TTargetItemDlg::SetFolderPicker(std::move(previous_)); }
    // Empty until the picker is called, which tells "never asked" apart from "asked with an empty
    // start".
    std::optional<QString> start_;
    QString title_;
    QWidget* owner_ = nullptr;

private:
    TTargetItemDlg::FolderPicker previous_;
};

TEST_F(TargetItemDialog, BrowseStartsAtAnExistingFolderAndTakesThePick)
{
    PickerStub picker(tree.Path("sub"));
    Type(dlg.editPath, "sub");
    QTest::mouseClick(dlg.btnBrowse, Qt::LeftButton);
    ASSERT_TRUE(picker.start_);
    // A relative path was typed, but the picker is given the absolute one.
    EXPECT_EQ(*picker.start_, tree.Path("sub"));
    EXPECT_EQ(picker.title_, QStringLiteral("选择目标路径"));
    EXPECT_EQ(picker.owner_, &dlg);
    EXPECT_EQ(dlg.editPath->text(), tree.Path("sub"));
}

TEST_F(TargetItemDialog, BrowseStartsAtTheDefaultPlaceWithoutAFolder)
{
    for (const QString& typed : {QString(), QStringLiteral("nowhere"), QStringLiteral("file.txt")}) {
        PickerStub picker(tree.Path("sub"));
        Type(dlg.editPath, typed);
        QTest::mouseClick(dlg.btnBrowse, Qt::LeftButton);
        ASSERT_TRUE(picker.start_) << typed.toStdString();
        // Null and empty strings compare equal in Qt, so either counts as no start folder.
        EXPECT_EQ(*picker.start_, QString()) << typed.toStdString();
        EXPECT_EQ(dlg.editPath->text(), tree.Path("sub"));
    }
}

TEST_F(TargetItemDialog, CancelledBrowseLeavesThePath)
{
    // Braces are needed: with parentheses this line would declare a function. The empty answer
    // stands for a cancelled picker.
    PickerStub picker{QString()};
    Type(dlg.editPath, "nowhere");
    QTest::mouseClick(dlg.btnBrowse, Qt::LeftButton);
    // Makes sure the picker was really asked; otherwise an unchanged path would prove nothing.
    ASSERT_TRUE(picker.start_);
    EXPECT_EQ(dlg.editPath->text(), "nowhere");
}

// Folder names on Linux may hold line breaks; the settings file keeps one value a line.
TEST_F(TargetItemDialog, APickedFolderWithALineBreakIsRefusedAndTheDialogStays)
{
    for (const char* name : {"two\nlines", "carriage\rreturn"}) {
        // The recorder keeps the box of the first round, which would spoil the count in the
        // second.
        boxes.Clear();
        ASSERT_TRUE(QDir(tree.Path("")).mkdir(QString::fromUtf8(name)));
        PickerStub picker(tree.Path(QString::fromUtf8(name)));
        Type(dlg.editName, "Docs");
        QTest::mouseClick(dlg.btnBrowse, Qt::LeftButton);
        // The break must have survived in the field, or the refusal below would not be tested.
        ASSERT_EQ(dlg.editPath->text(), tree.Path(QString::fromUtf8(name)));

        QTest::mouseClick(dlg.Button1, Qt::LeftButton);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << name;
        EXPECT_EQ(boxes.Boxes()[0].text, platform::Ansi("目标路径不可包含换行符！"));
        EXPECT_TRUE(dlg.isVisible());
    }
}

TEST_F(TargetItemDialog, InitialStateAndTexts)
{
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("目标项"));
    EXPECT_EQ(dlg.size(), QSize(409, 284));
    EXPECT_EQ(dlg.rgType->ItemIndex(), 0);
    EXPECT_EQ(dlg.rgType->Button(0)->text(), "TEXT");
    EXPECT_EQ(dlg.rgType->Button(1)->text(), "HTML");
    EXPECT_FALSE(dlg.chkURL->isChecked());
    EXPECT_FALSE(dlg.chkText->isChecked());
    EXPECT_EQ(dlg.chkText->text(), QStringLiteral("文本，HTML"));
    EXPECT_TRUE(dlg.Button1->isDefault());
}

TEST_F(TargetItemDialog, TabWalksNamePathBrowseOkCancelFormatUrlText)
{
    dlg.activateWindow();
    // Without an active window there is no focus widget to send the Tab key to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.editName->setFocus();
    // The radio group is a single stop, so only its first button appears, and the last step
    // returns to the name field to show that the order closes into a ring.
    const QWidget* expected[] = {dlg.editPath, dlg.btnBrowse, dlg.Button1, dlg.Button2,
                                 dlg.rgType->Button(0), dlg.chkURL, dlg.chkText, dlg.editName};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

struct IndexCase {
    int set;
    int expected;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.set << " -> " << c.expected; }

class RadioGroupIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(RadioGroupIndex, StaysWithinMinusOneAndTheLastItem)
{
    RadioGroup group("g", {"TEXT", "HTML"}, 2);
    // Each value is set from every valid index, so the result cannot depend on what was chosen
    // before.
    for (int before : {-1, 0, 1}) {
        group.SetItemIndex(before);
        group.SetItemIndex(GetParam().set);
        // Values outside the range are clamped: -7 becomes -1, which leaves both buttons
        // unchecked, and 5 becomes 1, the last item.
        EXPECT_EQ(group.ItemIndex(), GetParam().expected) << "from " << before;
        EXPECT_EQ(group.Button(0)->isChecked(), GetParam().expected == 0);
        EXPECT_EQ(group.Button(1)->isChecked(), GetParam().expected == 1);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoItems, RadioGroupIndex,
    ::testing::Values(IndexCase{-7, -1}, IndexCase{-1, -1}, IndexCase{0, 0}, IndexCase{1, 1}, IndexCase{5, 1}),
    [](const auto& info) {
        // Test names may not contain a minus sign, so -7 is spelled SetMinus7.
        const int v = info.param.set;
        return "Set" + (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
    });

}  // namespace
