#include "platform/x11/ScreenMessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"

namespace platform {

namespace {

QPointer<const QWidget>& Anchor()
{
    static QPointer<const QWidget> anchor;
    return anchor;
}

// Beside the owner, or the anchor, on its monitor; Qt alone would centre a box without an owner
// on the primary monitor, and some window managers put it in a corner. The box settles its
// size only as it is shown, so each size it takes is placed again.
class BesideAnchor final : public QObject {
public:
    BesideAnchor(QMessageBox& box, const QWidget* anchor) : QObject(&box), anchor_(anchor)
    {
        box.installEventFilter(this);
        Place(box);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && anchor_)
            Place(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    void Place(QWidget& box) const
    {
        const QRect at = anchor_->frameGeometry();
        const QScreen* screen = QGuiApplication::screenAt(at.center());
        if (!screen)
            screen = anchor_->screen();
        box.move(MessageBoxPlace(box.size(), at, screen->availableGeometry()));
    }

    QPointer<const QWidget> anchor_;
};

void PlaceBeside(QMessageBox& box, const QWidget* owner)
{
    const QWidget* anchor = owner ? owner->window() : Anchor().data();
    if (anchor && anchor->isVisible())
        new BesideAnchor(box, anchor);
}

}  // namespace

void SetMessageBoxAnchor(const QWidget* anchor) { Anchor() = anchor; }

QPoint MessageBoxPlace(QSize box, const QRect& anchor, const QRect& available)
{
    QRect place(QPoint(0, 0), box);
    place.moveCenter(anchor.center());
    place.moveRight(std::min(place.right(), available.right()));
    place.moveBottom(std::min(place.bottom(), available.bottom()));
    place.moveLeft(std::max(place.left(), available.left()));
    place.moveTop(std::max(place.top(), available.top()));
    return place.topLeft();
}

int ShowScreenMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned type)
{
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
    if ((type & MB_DEFMASK) == MB_DEFBUTTON2)
        box.setDefaultButton((type & MB_TYPEMASK) == MB_OKCANCEL ? QMessageBox::Cancel : QMessageBox::No);
    if (type & MB_TASKMODAL)
        box.setWindowModality(Qt::ApplicationModal);
    PlaceBeside(box, owner);
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return (type & MB_TYPEMASK) == MB_OKCANCEL && box.clickedButton() == nullptr ? IDCANCEL : IDOK;
    }
}

void UseScreenMessageBoxes() { SetScreenMessageBox(ShowScreenMessageBox); }

}  // namespace platform
