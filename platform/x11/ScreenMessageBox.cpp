/*
 * Shows a Win32-style message box as a modal QMessageBox: the icon and button bits of type are
 * translated to Qt's, and the clicked button back to an ID value. UseScreenMessageBoxes hooks this
 * in behind MessageBoxA.
 */
#include "platform/x11/ScreenMessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"

namespace platform {

int ShowScreenMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned type)
{
    // A QMessageBox is a widget and needs a QApplication; under a plain QCoreApplication or
    // QGuiApplication the answer is 0 and no box is built.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;

    QMessageBox box(owner);
    box.setWindowTitle(QStringFromAnsi(caption));
    box.setText(QStringFromAnsi(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    if (type & MB_TASKMODAL)
        box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    // A box ended without a clicked button is a Cancel if OK and Cancel were offered; with OK
    // alone it still answers IDOK.
    default: return (type & MB_TYPEMASK) == MB_OKCANCEL && box.clickedButton() == nullptr ? IDCANCEL : IDOK;
    }
}

void UseScreenMessageBoxes() { SetScreenMessageBox(ShowScreenMessageBox); }

}  // namespace platform
