#include "platform/winapi/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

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
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", GetParam().type), GetParam().answer);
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

// Boxes raised off the user-interface thread are kept and answered with their default button.
TEST(MessageBoxCollected, AreAnsweredWithTheirDefaultButton)
{
    platform::BoxCollector boxes;
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(boxes.Take().size(), 4u);
}

}  // namespace
