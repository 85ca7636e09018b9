#include "platform/x11/ScreenMessageBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <string>

#include "platform/winapi/MessageBox.h"

namespace {

struct Shown {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Raises a box with MessageBoxA and, once it is on screen, records it and clicks `click`.
int RaiseAndClick(unsigned type, QMessageBox::StandardButton click, Shown& shown)
{
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->button(click)->click();
    });
    poll.start();
    return MessageBoxA(nullptr, "text", "caption", type);
}

TEST(ScreenMessageBox, ShowsTheBoxItsStyleAsksForAndAnswersTheButtonClicked)
{
    platform::UseScreenMessageBoxes();
    const struct {
        unsigned type;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton click;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, IDNO},
        {MB_YESNOCANCEL | MB_ICONWARNING, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel, IDCANCEL},
        {MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok, IDOK},
    };
    for (const auto& c : cases) {
        Shown shown;
        EXPECT_EQ(RaiseAndClick(c.type, c.click, shown), c.answer) << c.type;
        EXPECT_EQ(shown.title, "caption");
        EXPECT_EQ(shown.text, "text");
        EXPECT_EQ(shown.icon, c.icon) << c.type;
        EXPECT_EQ(shown.buttons, c.buttons) << c.type;
    }
}

// A program without a screen (the commands) prints the box and takes its default button.
TEST(ScreenMessageBox, WithoutAScreenTheBoxIsPrintedAndAnsweredWithItsDefault)
{
    platform::SetScreenMessageBox(nullptr);
    testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "text", "caption", MB_YESNO | MB_ICONQUESTION);
    const std::string printed = testing::internal::GetCapturedStderr();
    platform::UseScreenMessageBoxes();
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(printed, "caption: text\n");
}

struct DefaultCase {
    const char* name;
    unsigned type;
    int answer;  // what Return, which presses the default button, answers
};
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxDefault : public ::testing::TestWithParam<DefaultCase> {};

// The real box on screen, answered with Return once it is up.
TEST_P(MessageBoxDefault, ReturnPressesTheDefaultButton)
{
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || pressed)
            return;
        pressed = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(10);
    // Bound the wait: a box that never takes the key is closed so the test fails instead of hanging.
    QTimer::singleShot(20000, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    EXPECT_EQ((platform::UseScreenMessageBoxes(), MessageBoxA(nullptr, "text", "caption", GetParam().type)), GetParam().answer);
    EXPECT_TRUE(pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxDefault,
    ::testing::Values(DefaultCase{"YesNo", MB_YESNO | MB_ICONQUESTION, IDYES},
                      DefaultCase{"YesNoSecondIsDefault", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
                      DefaultCase{"OkCancel", MB_OKCANCEL, IDOK},
                      DefaultCase{"OkCancelSecondIsDefault", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxPlace, CentredOnTheAnchorAndKeptOnItsMonitor)
{
    const QRect monitor(1280, 0, 1920, 1080);  // the second monitor, right of the first
    const struct {
        const char* name;
        QRect anchor;
        QPoint place;
    } cases[] = {
        {"Middle", {2000, 500, 54, 54}, {2000 + 27 - 100, 500 + 27 - 50}},
        {"AgainstTheRightEdge", {3146, 500, 54, 54}, {3200 - 200, 477}},
        {"InTheTopLeftCorner", {1280, 0, 54, 54}, {1280, 0}},
        {"AtTheBottom", {2000, 1026, 54, 54}, {1927, 1080 - 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::MessageBoxPlace(QSize(200, 100), c.anchor, monitor), c.place) << c.name;
}

// A box without an owner opens beside the anchor window, not where the platform would put it.
TEST(MessageBoxPlace, ABoxWithoutOwnerOpensBesideTheAnchor)
{
    QWidget basket(nullptr, Qt::Window | Qt::FramelessWindowHint);
    basket.setGeometry(600, 400, 54, 54);
    basket.show();
    platform::SetMessageBoxAnchor(&basket);
    QRect shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !shown.isNull())
            return;
        shown = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(10);
    QTimer::singleShot(20000, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    MessageBoxA(nullptr, "text", "caption", MB_OK);
    platform::SetMessageBoxAnchor(nullptr);
    ASSERT_FALSE(shown.isNull());
    const QRect available = basket.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(shown)) << "on the anchor's monitor";
    // Centred on the basket, give or take the frame the platform adds once the box is up.
    EXPECT_LE((shown.center() - basket.frameGeometry().center()).manhattanLength(), 6);
}

}  // namespace
