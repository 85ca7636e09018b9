#pragma once
// Message boxes on screen: a QMessageBox, when the program runs a QApplication.
#include <string>

#include "platform/winapi/ComTypes.h"

namespace platform {

// 0 without a QApplication.
int ShowScreenMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned type);

// Makes MessageBoxA show its boxes with ShowScreenMessageBox from now on.
void UseScreenMessageBoxes();

}  // namespace platform
