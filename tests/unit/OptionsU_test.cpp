// The settings half of the Options dialog: loading, saving and listing the targets and options.
#include "settings/dialogs/OptionsU.h"

#include <QGroupBox>

#include "platform/winapi/CodePage.h"
#include "platform/posix/Exception.h"
#include "settings/SettingsPath.h"
#include "support/ReplaceCounter.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Compares every field, so a loaded row must match in type and info too. It lies outside the
// unnamed namespace for argument-dependent lookup from the vector comparison.
bool operator==(const TargetItem& a, const TargetItem& b)
{
    return a.Name == b.Name && a.Path == b.Path && a.Type == b.Type && a.Info == b.Info;
}

// Lets GoogleTest print differing rows in readable form.
void PrintTo(const TargetItem& t, std::ostream* os)
{
    *os << "{" << t.Name << ", " << t.Path << ", " << t.Type << ", " << t.Info << "}";
}

namespace {

// Works on a dialog that is not shown: the tests write a file, call LoadSettings or SaveSettings
// directly and look at the widgets or at the bytes on disk.
class SettingsTest : public ::testing::Test {
protected:
    // Sets only the path. No file exists until a test calls Prepare or saves.
    void SetUp() override { SetSettingsFile(path); }
    void TearDown() override { SetSettingsFile(""); }

    // Binary mode keeps line ends exactly as given. The temporary stream closes at the end of the
    // statement, so the content is complete on disk before the next call reads it.
    void Prepare(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

    std::vector<TargetItem> Rows() const
    {
        std::vector<TargetItem> rows;
        for (int i = 0; i < dlg.lvTargets->topLevelItemCount(); ++i)
            rows.push_back(dlg.RowTarget(i));
        return rows;
    }

    // Must precede path, whose initialiser reads the folder's name; members are initialised in
    // declaration order.
    QTemporaryDir dir;
    std::string path = (fs::path(dir.path().toStdString()) / "dropbasket.ini").string();
    TOptionsDlg dlg;
};

TEST_F(SettingsTest, WithoutAFileEverythingHasItsDefault)
{
    // Each value differs from its default and a row is present, so the checks show that loading
    // really resets them.
    dlg.editBasOpacity->setText("5");
    dlg.chkNoTaskBar->setChecked(false);
    dlg.AddRow({"stale", "/", 0, ""});

    dlg.LoadSettings();

    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(dlg.editBasOpacity->text(), "192");
    EXPECT_TRUE(dlg.chkNoTaskBar->isChecked());
    EXPECT_EQ(dlg.FPosLeft, 200);
    EXPECT_EQ(dlg.FPosTop, 100);
    EXPECT_EQ(dlg.FCurTarget, 0);
    EXPECT_FALSE(fs::exists(path)) << "loading never creates the file";
}

struct LoadCase {
    const char* name;
    // Whole content of the settings file, line ends included.
    std::string file;
    std::vector<TargetItem> rows;
    QString opacity;
    bool noTaskBar;
    int posLeft;
};

class LoadSettingsCase : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSettingsCase, FillsRowsAndOptions)
{
    const LoadCase& c = GetParam();
    Prepare(c.file);
    dlg.LoadSettings();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(dlg.editBasOpacity->text(), c.opacity);
    EXPECT_EQ(dlg.chkNoTaskBar->isChecked(), c.noTaskBar);
    EXPECT_EQ(dlg.FPosLeft, c.posLeft);
}

// A key in [Targets] names the section and its value is the row's name, so "Docs=Documents" reads
// [Docs]. Rows follow the order of the keys, not their numbers. A missing path becomes ".", and a
// type that is not a number becomes 0. Opacity is kept as text, so even "abc" arrives. Any number
// but 0 turns NoTaskBar on, and letters leave its default. Positions may be hex: 0x10 is 16 and
// $20 is 32.
INSTANTIATE_TEST_SUITE_P(Files, LoadSettingsCase,
    ::testing::Values(
        LoadCase{"keys_in_file_order_whatever_their_form",
                 "[Targets]\nTarget_7=Seven\nDocs=Documents\nTarget_3=Three\n"
                 "[Target_3]\nPath=/three\nType=1\nInfo=TU\n[Docs]\nPath=/docs\n[Target_7]\nPath=/seven\nInfo=U\n",
                 {{"Seven", "/seven", 0, "U"}, {"Documents", "/docs", 0, ""}, {"Three", "/three", 1, "TU"}},
                 "192", true, 200},
        LoadCase{"missing_section_and_empty_name", "[Targets]\nTarget_0=\nTarget_1=Lost\n[Target_0]\nPath=/x\n",
                 {{"", "/x", 0, ""}, {"Lost", ".", 0, ""}}, "192", true, 200},
        LoadCase{"type_without_an_image", "[Targets]\nTarget_0=Odd\n[Target_0]\nType=5\nInfo=XUT\n",
                 {{"Odd", ".", 5, "XUT"}}, "192", true, 200},
        LoadCase{"type_not_a_number", "[Targets]\nT=Odd\n[T]\nType=html\n", {{"Odd", ".", 0, ""}}, "192", true, 200},
        LoadCase{"opacity_letters_and_notaskbar_0", "[Basket]\nOpacity=abc\nNoTaskBar=0\n", {}, "abc", false, 200},
        LoadCase{"notaskbar_7", "[Basket]\nNoTaskBar=7\n", {}, "192", true, 200},
        LoadCase{"notaskbar_letters", "[Basket]\nNoTaskBar=yes\n", {}, "192", true, 200},
        LoadCase{"hex_position", "[State]\nPosLeft=0x10\n", {}, "192", true, 16},
        LoadCase{"dollar_hex_position", "[State]\nposleft=$20\n", {}, "192", true, 32},
        LoadCase{"position_not_a_number", "[State]\nPosLeft=left\n", {}, "192", true, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, LoadsPositionAndCurrentTarget)
{
    // Off-screen positions and a negative target are taken over as they stand; loading does not
    // clamp them.
    Prepare("[State]\nPosLeft=-500\nPosTop=9999\nCurTarget=-1\n");
    dlg.LoadSettings();
    EXPECT_EQ(dlg.FPosLeft, -500);
    EXPECT_EQ(dlg.FPosTop, 9999);
    EXPECT_EQ(dlg.FCurTarget, -1);
}

// The target sections are written anew, so they move behind the others; their content stays.
TEST_F(SettingsTest, LoadingAndSavingLeavesANumberedFileUnchanged)
{
    // "UT" and type 5 are kept as written. Only confirming the item dialog would turn them into
    // "TU" and 1.
    const std::string targets =
        "[Targets]\r\nTarget_0=Notes\r\nTarget_1=Web clips\r\n\r\n"
        "[Target_0]\r\nPath=/home/u/notes\r\nInfo=\r\nType=0\r\n\r\n"
        "[Target_1]\r\nPath=/home/u/web\r\nInfo=UT\r\nType=5\r\n";
    const std::string options =
        "[Basket]\r\nOpacity=abc\r\nNoTaskBar=1\r\n\r\n"
        "[State]\r\nPosLeft=200\r\nPosTop=100\r\nCurTarget=1\r\n";
    // The list is put first on purpose; saving is then expected to leave the options in front.
    Prepare(targets + "\r\n" + options);
    dlg.LoadSettings();
    dlg.SaveSettings();
    EXPECT_EQ(ReadFileBytes(path), options + "\r\n" + targets);

    // From here on the file already has its final order, so another round must give the same
    // bytes.
    dlg.LoadSettings();
    dlg.SaveSettings();
    EXPECT_EQ(ReadFileBytes(path), options + "\r\n" + targets) << "a second round changes nothing";
}

TEST_F(SettingsTest, SavingRenumbersTargetsAndKeepsEverythingElse)
{
    // Docs becomes Target_0 and Target_3 becomes Target_1. The old sections of both disappear with
    // all their keys, while [Orphan] stays because no key in [Targets] names it.
    Prepare("[Extra]\nkeep=me\n"
            "[Targets]\nDocs=Documents\nTarget_3=Three\n"
            "[Docs]\nPath=/docs\nComment=dropped with the section\n"
            "[Target_3]\nPath=/three\n"
            "[Orphan]\nPath=/not/named/in/Targets\n"
            "[Basket]\nOpacity=100\nOwnKey=stays\n"
            "[State]\nOther=stays too\n");
    dlg.LoadSettings();
    dlg.FPosLeft = -7;
    dlg.FCurTarget = 1;
    dlg.SaveSettings();

    // A second dialog can know the values only from the file, not from the widgets that were
    // saved.
    TOptionsDlg reread;
    reread.LoadSettings();
    EXPECT_EQ(reread.RowTarget(0), (TargetItem{"Documents", "/docs", 0, ""}));
    EXPECT_EQ(reread.RowTarget(1), (TargetItem{"Three", "/three", 0, ""}));
    EXPECT_EQ(reread.FPosLeft, -7);
    EXPECT_EQ(reread.FCurTarget, 1);

    const std::string saved = ReadFileBytes(path);
    // Comment= goes because a target's section is erased whole before it is written anew.
    for (const char* gone : {"[Docs]", "[Target_3]", "Docs=", "Comment="})
        EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
    // The file was prepared with bare line feeds, yet these fragments end in CR LF: saving
    // rewrites the line ends of untouched sections too.
    for (const char* kept : {"[Extra]\r\nkeep=me\r\n", "[Orphan]\r\nPath=/not/named/in/Targets\r\n", "OwnKey=stays",
                             "Other=stays too", "[Targets]\r\nTarget_0=Documents\r\nTarget_1=Three\r\n",
                             "[Target_0]\r\nPath=/docs\r\nInfo=\r\nType=0\r\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
}

TEST_F(SettingsTest, SavingZeroTargetsErasesTheListButWritesTheOptions)
{
    Prepare("[Targets]\nTarget_0=Notes\n[Target_0]\nPath=/notes\n");
    dlg.LoadSettings();
    // Deleting a tree item also takes it out of the tree.
    delete dlg.lvTargets->topLevelItem(0);
    dlg.chkNoTaskBar->setChecked(false);
    dlg.SaveSettings();
    // Both [Targets] and the section of the removed row are gone. The options were absent before
    // and are written out in full, with defaults wherever nothing was changed.
    EXPECT_EQ(ReadFileBytes(path),
              "[Basket]\r\nOpacity=192\r\nNoTaskBar=0\r\n\r\n[State]\r\nPosLeft=200\r\nPosTop=100\r\nCurTarget=0\r\n");
}

TEST_F(SettingsTest, AnUnwritableFileRaisesAndKeepsWhatIsOnDisk)
{
    const std::string file = "[Targets]\nTarget_0=Notes\n[Target_0]\nPath=/notes\n";
    Prepare(file);
    ::chmod(path.c_str(), 0444);
    // Reading still works on a write-protected file; only saving is refused.
    dlg.LoadSettings();
    // Makes the state differ from the file, so a write that slipped through would change the
    // bytes.
    dlg.FPosLeft = 1;
    // Caught by hand rather than with EXPECT_THROW, because the message has to name the path.
    try {
        dlg.SaveSettings();
        ADD_FAILURE() << "saving was not refused";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(ReadFileBytes(path), file);
}

// Under a UTF-8 locale GBK names and bytes valid in no code page cannot be shown; the rows still
// keep them, so a load and a save change nothing.
TEST_F(SettingsTest, BytesTheLocaleCannotShowSurviveALoadAndASave)
{
    const platform::CodePage locale = platform::SystemCodePage();
    // Set explicitly so that the outcome does not depend on the code page of the machine running
    // the test.
    platform::SetSystemCodePage("UTF-8");
    const std::string gbkName = "\xB1\xCA\xBC\xC7";                // "笔记" in GBK
    const std::string gbkPath = "/home/u/\xCE\xC4\xB5\xB5";         // "/home/u/文档" in GBK
    // The byte FF occurs in no valid UTF-8 text.
    const std::string brokenInfo = "T\xFF";
    // Already laid out in the order and with the line ends that saving produces, so the result can
    // be compared byte for byte.
    const std::string file = "[Basket]\r\nOpacity=1\xC0\r\nNoTaskBar=1\r\n\r\n"
                             "[State]\r\nPosLeft=200\r\nPosTop=100\r\nCurTarget=0\r\n\r\n"
                             "[Targets]\r\nTarget_0=" + gbkName + "\r\nTarget_1=Caf\xE9\r\n\r\n"
                             "[Target_0]\r\nPath=" + gbkPath + "\r\nInfo=" + brokenInfo + "\r\nType=1\r\n\r\n"
                             "[Target_1]\r\nPath=/x/\x80\x81\r\nInfo=U\r\nType=0\r\n";
    Prepare(file);
    dlg.LoadSettings();
    // The rows give back the original bytes rather than the text displayed for them.
    EXPECT_EQ(dlg.RowTarget(0), (TargetItem{gbkName, gbkPath, 1, brokenInfo}));
    StringList names;
    dlg.GetTargetNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].String, "Caf\xE9");

    dlg.SaveSettings();
    EXPECT_EQ(ReadFileBytes(path), file);
    // Later tests in the same process rely on the previous code page.
    platform::SetSystemCodePage(locale);
}

TEST_F(SettingsTest, SavingTwentyTargetsReplacesTheFileOnce)
{
    Prepare("[Basket]\r\nOpacity=192\r\n");
    for (int i = 0; i < 20; ++i)
        dlg.AddRow({"T" + std::to_string(i), "/p" + std::to_string(i), i % 2, "U"});
    // Created after Prepare, so that only the replacement made by SaveSettings is counted.
    ReplaceCounter replaces(dir.path().toStdString());

    dlg.SaveSettings();

    // One replacement for twenty rows means that all changes are gathered and written together,
    // not key by key.
    EXPECT_EQ(replaces.Count("dropbasket.ini"), 1);
    TOptionsDlg reread;
    reread.LoadSettings();
    // The last row shows that the list is complete; its type is 19 % 2, which is 1.
    EXPECT_EQ(reread.RowTarget(19), (TargetItem{"T19", "/p19", 1, "U"}));
}

// A row whose path holds a line break is refused as a whole: the file keeps every row it had.
TEST_F(SettingsTest, ARowWithALineBreakIsRefusedAndTheFileKeepsItsRows)
{
    const std::string file = "[Targets]\r\nTarget_0=Notes\r\n\r\n[Target_0]\r\nPath=/notes\r\n";
    Prepare(file);
    dlg.LoadSettings();
    // Written as it is, the break would end the Path line and leave "b" as a line of its own.
    dlg.AddRow({"Bad", "/tmp/a\nb", 0, ""});
    try {
        dlg.SaveSettings();
        ADD_FAILURE() << "the line break was written";
    } catch (const platform::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();
    }
    // The valid row Notes must survive too, so the refusal has to come before anything on disk is
    // replaced.
    EXPECT_EQ(ReadFileBytes(path), file);
}

TEST_F(SettingsTest, ColumnsFitShortChineseNamesWhole)
{
    // Converted because the file is read in the system code page.
    Prepare("[Targets]\nTarget_0=" + platform::Ansi("工作笔记本") + "\n[Target_0]\nPath=/home/u/notes\n");
    dlg.LoadSettings();
    const QTreeWidgetItem* row = dlg.lvTargets->topLevelItem(0);
    const QFontMetrics metrics(dlg.lvTargets->font());
    // The 16 pixels are the room for the icon beside the name.
    EXPECT_GE(dlg.lvTargets->columnWidth(0), metrics.horizontalAdvance(row->text(0)) + 16)
        << "the name and its icon fit";
    EXPECT_GE(dlg.lvTargets->columnWidth(1), metrics.horizontalAdvance(row->text(1)));
}

TEST_F(SettingsTest, TargetNamesAreAppendedWithTheirRowIndex)
{
    dlg.AddRow({"Notes", "/n", 0, ""});
    dlg.AddRow({"Web", "/w", 1, "TU"});
    // One entry is there beforehand to show that names are appended and the list is not cleared.
    StringList names{{"already there", 9}};
    dlg.GetTargetNames(names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].String, "already there");
    EXPECT_EQ(names[1].String, "Notes");
    // Object holds the row index and not the position in the list: Notes is entry 1 but row 0.
    EXPECT_EQ(names[1].Object, 0);
    EXPECT_EQ(names[2].String, "Web");
    EXPECT_EQ(names[2].Object, 1);
}

TEST(TargetRow, ImageIndexSetsTheIconOnlyForKnownFormats)
{
    TOptionsDlg dlg;
    QTreeWidgetItem* text = dlg.AddRow({"a", ".", 0, ""});
    QTreeWidgetItem* html = dlg.AddRow({"b", ".", 1, ""});
    QTreeWidgetItem* odd = dlg.AddRow({"c", ".", 5, ""});
    EXPECT_FALSE(text->icon(0).isNull());
    EXPECT_FALSE(html->icon(0).isNull());
    EXPECT_TRUE(odd->icon(0).isNull());
    // The index is returned as stored even though type 5 has no icon, so an unknown format is not
    // lost.
    EXPECT_EQ(TOptionsDlg::ImageIndex(odd), 5);
    EXPECT_EQ(text->columnCount(), 3) << "caption and exactly two sub-items";
}

TEST_F(SettingsTest, TheNotifyBoxShowsAndTakesTheOption)
{
    // Both values are tried, so a box stuck in either state would fail.
    for (const bool notify : {true, false}) {
        BasketSettings settings;
        settings.Options.Notify = notify;
        dlg.ShowSettings(settings);
        EXPECT_EQ(dlg.chkNotify->isChecked(), notify);
        EXPECT_EQ(dlg.TakeSettings().Options.Notify, notify);
        // Flipping the box after ShowSettings shows that TakeSettings reads the widget and not the
        // settings passed in earlier.
        dlg.chkNotify->setChecked(!notify);
        EXPECT_EQ(dlg.TakeSettings().Options.Notify, !notify) << "the box's state is what OK takes";
    }
    EXPECT_EQ(dlg.chkNotify->text(), "保存后显示通知");
    // The box's geometry is relative to its group box, so it is shifted by the group's position
    // before both rectangles are compared in the same coordinates.
    EXPECT_TRUE(dlg.GroupBox2->geometry().contains(dlg.chkNotify->geometry().translated(dlg.GroupBox2->pos())));
}

}  // namespace
