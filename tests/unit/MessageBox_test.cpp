#include "platform/winapi/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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
