#include "settings/dialogs/FixedDialog.h"

#include <QEvent>

#include "settings/dialogs/FitToTexts.h"

FixedDialog::FixedDialog(QWidget* parent, int width, int height) : QDialog(parent)
{
    setFixedSize(width, height);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
}

void FixedDialog::done(int r)
{
    setResult(r);
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (canClose)
        QDialog::done(r);
    else
        setResult(0);
}

bool FixedDialog::event(QEvent* e)
{
    const bool handled = QDialog::event(e);
    // Once polished, texts, font and style are known: the fixed size is the one they need.
    if (e->type() == QEvent::Polish) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        FitToTexts(this);
        setFixedSize(size());
    }
    return handled;
}
