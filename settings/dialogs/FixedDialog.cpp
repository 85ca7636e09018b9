/*
 * Stores the result before asking FormCloseQuery, which may read it; a refusal puts it back to 0
 * and leaves the dialog open.
 */
#include "settings/dialogs/FixedDialog.h"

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
