/*
 * Checks both ways MessageBoxA can answer: through a Qt box on screen, and through stderr when no
 * screen handler is set. The handler is shared by the whole process, so the second test clears it
 * and installs it again. Since MessageBoxA blocks until the box is answered, a timer running
 * inside the box's own event loop does the clicking.
 */
#include "platform/x11/ScreenMessageBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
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
    // Started before MessageBoxA is called, since nothing after that call runs until the box is
    // closed. With interval 0 it fires each time the event loop is idle.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer can fire before the box has become the active modal widget; it then simply
        // tries again on the next round.
        if (!box)
            return;
        // Stopped before the click, so that no later tick looks for a box again.
        poll.stop();
        // Read before the click, which ends the box.
        shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->button(click)->click();
    });
    poll.start();
    return MessageBoxA(nullptr, "text", "caption", type);
}

TEST(ScreenMessageBox, ShowsTheBoxItsStyleAsksForAndAnswersTheButtonClicked)
{
    platform::UseScreenMessageBoxes();
    // Each row pairs a Win32 style with the Qt icon and buttons it must produce, then a button to
    // click and the Win32 answer for it. In the two middle rows the clicked button is not the
    // first one, so an answer fixed to the first button would fail.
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
    // Put back before the checks, so the handler is installed again for later tests whatever these
    // find.
    platform::UseScreenMessageBoxes();
    // The style names no default button, so the first one, Yes, is the default.
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(printed, "caption: text\n");
}

}  // namespace
