#pragma once
// Message boxes on screen: a QMessageBox, when the program runs a QApplication.
#include <string>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/winapi/ComTypes.h"

class QWidget;

namespace platform {

// 0 without a QApplication.
int ShowScreenMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned type);

// Makes MessageBoxA show its boxes with ShowScreenMessageBox from now on.
void UseScreenMessageBoxes();

// The window boxes are placed beside when they have no owner (the basket); nullptr for none.
void SetMessageBoxAnchor(const QWidget* anchor);

// Where a box of size box opens for a window at anchor: centred on the anchor, moved into
// available (the anchor's monitor, less panels) as far as it fits.
QPoint MessageBoxPlace(QSize box, const QRect& anchor, const QRect& available);

}  // namespace platform
