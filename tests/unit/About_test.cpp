// This test program carries the version block 1.0.4.1208 with the texts of tests/CMakeLists.txt.
#include "Common/window/About.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

#include "BuildSettings.h"
#include "Common/window/dlgAbout.h"
#include "platform/winapi/CodePage.h"
#include "support/UrlRecorder.h"

namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }

// The program's English translation, installed for one test as the basket installs it on an
// English desktop.
class EnglishTexts {
public:
    // The translator must be in place before a form is built, so tests declare this object ahead
    // of the form. A constructor cannot use the ASSERT macros, which return a value-less result,
    // hence EXPECT.
    EnglishTexts()
    {
        EXPECT_TRUE(translator_.load(QStringLiteral(":/i18n/dropbasket_en.qm")));
        QCoreApplication::installTranslator(&translator_);
    }
    // Runs before translator_ itself is destroyed, and gives later tests in this program the
    // untranslated Chinese texts back.
    ~EnglishTexts() { QCoreApplication::removeTranslator(&translator_); }

private:
    QTranslator translator_;
};

// Each version number packs two parts of 1.0.4.1208 into 16-bit halves: 1 and 0 give 0x00010000, 4
// and 1208 give 4 * 65536 + 1208 = 263352.
TEST(About, GetVerInfoReadsTheExecutablesOwnBlock)
{
    TAboutDialog about(nullptr);
    about.GetVerInfo();
    EXPECT_EQ(about.FileName, "/proc/self/exe") << "the running image, which outlives a replaced file";
    EXPECT_EQ(about.VersionMS, 0x00010000u);
    EXPECT_EQ(about.VersionLS, (4u << 16) | 1208u);
    EXPECT_EQ(about.ProductName, "Test Basket");
    EXPECT_EQ(about.CompanyName, "Basket Works<basket.example>");
    EXPECT_EQ(about.Author, "Tester<Tester@Example.org>");
}

// The high half is printed as it is and the low half with at least two digits: 0x00020005 becomes
// 2.05, while 1208 is already longer and stays whole.
TEST(About, VersionText)
{
    EXPECT_EQ(Utf8(TAboutDlg::VersionText(0x00010000, (4u << 16) | 1208u)), "1.00(4.1208)");
    EXPECT_EQ(Utf8(TAboutDlg::VersionText(0x00020005, 0x00000007)), "2.05(0.07)");
    EXPECT_EQ(Utf8(TAboutDlg::VersionText(0, 0)), "0.00(0.00)");
}

// One text given to WebLink, with the caption the label must show and the address it must link to.
struct LinkCase {
    const char* name;
    const char* text;
    const char* caption;
    const char* target;  // nullptr: plain text
};

class WebLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WebLink, ShowsNameAndLinksToTheAddress)
{
    const LinkCase& c = GetParam();
    TAboutDialog about(nullptr);
    QLabel label;
    // A label can be reused, so every trace of the earlier kind has to go. A link case starts from
    // plain text and a plain case from a link; a setter that only added the link look would fail
    // the plain cases.
    about.WebLink(&label, c.target ? "plain" : "Was<a link>");  // the opposite kind first

    about.WebLink(&label, c.text);
    EXPECT_EQ(Utf8(label.text()), c.caption);
    const bool link = c.target != nullptr;
    EXPECT_EQ(label.property(ShowHintProperty).toBool(), link);
    EXPECT_EQ(Utf8(label.toolTip()), link ? c.target : "");
    EXPECT_EQ(label.font().underline(), link);
    EXPECT_FALSE(label.font().bold());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), link ? QColor(Qt::blue) : QColor(Qt::black));
    EXPECT_EQ(label.cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor);

    const std::string anchor = link ? std::string("<a href=\"") + c.target + "\">" + c.caption + "</a>" : c.text;
    EXPECT_EQ(about.HyperLink(c.text), anchor);
}

INSTANTIATE_TEST_SUITE_P(Texts, WebLink,
    ::testing::Values(
        LinkCase{"Host", "Name<abc>", "Name", "http://abc"},
        LinkCase{"BlankBeforeBracketStays", "Name <A@B>", "Name ", "mailto:a@b"},
        LinkCase{"HttpLowered", "Name<HTTP://Abc/X>", "Name", "http://abc/x"},
        LinkCase{"MailtoLowered", "Name<MAILTO:A@B>", "Name", "mailto:a@b"},
        LinkCase{"AfterBracketDropped", "Name<a@b>x", "Name", "mailto:a@b"},
        LinkCase{"NoClosingBracket", "Name<Abc", "Name", "http://abc"},
        LinkCase{"HttpsKept", "Name<HTTPS://Host/>", "Name", "https://host/"},
        LinkCase{"CloseBeforeOpenIsPlain", "a>b<c", "a>b<c", nullptr},
        LinkCase{"PlainText", "Just a name", "Just a name", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds an owner filled by hand, so the forms built from it show known values and not this
// program's own version block.
class AboutForm : public ::testing::Test {
protected:
    AboutForm()
    {
        about.ProductName = "Basket";
        about.CompanyName = "Works<works.example>";
        about.Author = "Me<me@example.org>";
        about.VersionMS = 0x00020005;
        about.VersionLS = 0x00000007;
        about.SetReleaseDate("2004");
    }

    TAboutDialog about{nullptr};
};

TEST_F(AboutForm, ShowsTheOwnersData)
{
    about.SetLicence({"MIT License", "", "Permission is hereby granted"});
    // Comes before the form, which takes its fixed texts while the translation is installed.
    EnglishTexts english;
    TAboutDlg form(&about);
    form.show();
    EXPECT_EQ(Utf8(form.windowTitle()), "About...");
    EXPECT_EQ(form.size(), QSize(338, 323));
    EXPECT_EQ(Utf8(form.labProduct->text()), "Basket");
    EXPECT_EQ(Utf8(form.labVersion->text()), "Version : 2.05(0.07)");
    EXPECT_EQ(Utf8(form.btnOk->text()), "&Ok");
    EXPECT_NE(Utf8(form.labCopyright->text()).find("2004"), std::string::npos);
    EXPECT_EQ(Utf8(form.labCompany->text()), "Works");
    EXPECT_EQ(Utf8(form.labAuthor->toolTip()), "mailto:me@example.org");
    // The licence is given as a list of lines; the empty one in the middle must survive as a blank
    // line.
    EXPECT_EQ(Utf8(form.listLicence->toPlainText()), "MIT License\n\nPermission is hereby granted");
    EXPECT_TRUE(form.listLicence->isReadOnly());
}

TEST_F(AboutForm, CaptionAndEmptyLicence)
{
    // The caption passes through platform::Ansi on its way in and has to reach the window title as
    // the same characters.
    about.SetCaption(platform::Ansi("关于收纳篮"));
    TAboutDlg form(&about);
    form.show();
    EXPECT_EQ(Utf8(form.windowTitle()), "关于收纳篮");
    EXPECT_TRUE(form.listLicence->toPlainText().isEmpty());
}

// The first form lives in a block of its own, so it is gone before the translation is installed
// and the second form is built from scratch in English.
TEST_F(AboutForm, SpeaksTheInterfaceLanguage)
{
    {
        TAboutDlg form(&about);
        form.show();
        EXPECT_EQ(Utf8(form.labVersion->text()), "版本：2.05(0.07)");
        EXPECT_EQ(Utf8(form.btnOk->text()), "确定(&O)");
    }
    EnglishTexts english;
    TAboutDlg form(&about);
    form.show();
    EXPECT_EQ(Utf8(form.labVersion->text()), "Version : 2.05(0.07)");
    EXPECT_EQ(Utf8(form.btnOk->text()), "&Ok");
}

TEST_F(AboutForm, ClickingALinkOpensItsTargetAndAPlainLabelNothing)
{
    // Has to exist before the first click, or the desktop would be asked to open the addresses.
    UrlRecorder recorder;
    TAboutDlg form(&about);
    form.show();
    QTest::mouseClick(form.labCompany, Qt::LeftButton);
    QTest::mouseClick(form.labAuthor, Qt::LeftButton);
    // Turns the author's label from a link into plain text, so the third click must leave the
    // recorded list at two entries.
    about.WebLink(form.labAuthor, "nobody");
    QTest::mouseClick(form.labAuthor, Qt::LeftButton);
    EXPECT_EQ(recorder.opened, QStringList({"http://works.example", "mailto:me@example.org"}));
}

// One press on the icon, and whether it must bring up the credit in place of the author.
struct PressCase {
    const char* name;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers keys;
    bool doubleClick;
    bool credit;
};

class IconPress : public AboutForm, public ::testing::WithParamInterface<PressCase> {};

// Shows the credit once before the case itself, so a case that expects the author cannot pass
// merely because the credit never appears. The label shows only the part of the credit before its
// opening bracket.
TEST_P(IconPress, OnlyTheExactCombinationShowsTheCredit)
{
    const std::string credit = platform::Ansi(DROPBASKET_CREDIT_TEXT);
    TAboutDlg form(&about);
    form.show();
    form.imgIconMouseDown(form.imgIcon, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
                          false);
    ASSERT_EQ(Utf8(form.labAuthor->text()), credit.substr(0, credit.find('<')));

    const PressCase& c = GetParam();
    form.imgIconMouseDown(form.imgIcon, Qt::NoButton, {}, false);  // back to the author
    form.imgIconMouseDown(form.imgIcon, c.buttons, c.keys, c.doubleClick);
    EXPECT_EQ(Utf8(form.labAuthor->text()), c.credit ? credit.substr(0, credit.find('<')) : "Me");
}

constexpr Qt::KeyboardModifiers kAllThree = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The match is exact: one button too many, one key too few or a double click leaves the author in
// place.
INSTANTIATE_TEST_SUITE_P(Presses, IconPress,
    ::testing::Values(PressCase{"RightWithAllThree", Qt::RightButton, kAllThree, false, true},
                      PressCase{"LeftWithAllThree", Qt::LeftButton, kAllThree, false, false},
                      PressCase{"RightAndLeft", Qt::RightButton | Qt::LeftButton, kAllThree, false, false},
                      PressCase{"WithoutAlt", Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, false, false},
                      PressCase{"DoubleClick", Qt::RightButton, kAllThree, true, false},
                      PressCase{"RightAlone", Qt::RightButton, {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The parametrized cases call the handler directly; this one sends mouse events through the
// widget, so it also covers the connection between icon and handler. The left press at the end
// brings the author back.
TEST_F(AboutForm, ARealPressOnTheIconReachesTheHandler)
{
    TAboutDlg form(&about);
    form.show();
    QTest::mousePress(form.imgIcon, Qt::RightButton, kAllThree);
    EXPECT_NE(Utf8(form.labAuthor->text()), "Me");
    QTest::mouseRelease(form.imgIcon, Qt::RightButton, kAllThree);
    QTest::mousePress(form.imgIcon, Qt::LeftButton);
    EXPECT_EQ(Utf8(form.labAuthor->text()), "Me");
}

// Closes the box Execute shows, with OK or with the window's close box.
void CloseModalBox(bool withOk)
{
    // Queued before Execute is called, because Execute blocks: the timer fires inside the box's
    // own event loop.
    QTimer::singleShot(0, [withOk] {
        auto* box = qobject_cast<TAboutDlg*>(QApplication::activeModalWidget());
        // The box is not up yet, so try again on a later turn of the event loop.
        if (!box)
            return CloseModalBox(withOk);
        if (withOk)
            box->btnOk->click();
        else
            box->reject();
    });
}

// The result reads the other way round from what one might expect: OK gives false, and rejecting
// the box gives true. Each CloseModalBox call serves one Execute and must come before it.
TEST(AboutExecute, FalseOnlyWhenClosedWithOk)
{
    TAboutDialog about(nullptr);
    CloseModalBox(true);
    EXPECT_FALSE(about.Execute());
    EXPECT_EQ(about.ProductName, "Test Basket");  // Execute reads the version block first
    CloseModalBox(false);
    EXPECT_TRUE(about.Execute());
}

}  // namespace
