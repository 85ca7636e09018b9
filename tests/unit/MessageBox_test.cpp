#include "platform/winapi/MessageBox.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/x11/ScreenMessageBox.h"

namespace {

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

// Without a screen a box is printed and answered with its default button.
TEST(MessageBoxPrinted, IsAnsweredWithItsDefaultButton)
{
    platform::SetScreenMessageBox(nullptr);
    testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "text", "caption", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    const std::string printed = testing::internal::GetCapturedStderr();
    platform::UseScreenMessageBoxes();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(printed, "caption: text\n");
}

}  // namespace
