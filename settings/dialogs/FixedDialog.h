#pragma once
// A dialog of one fixed size, without a help button, that asks FormCloseQuery before every way
// of closing (OK, Cancel, Escape, the close box). While it asks, result() holds the result the
// dialog would close with.
#include <QDialog>

class FixedDialog : public QDialog {
    Q_OBJECT
public:
    FixedDialog(QWidget* parent, int width, int height);

    // Leaving CanClose true lets the dialog close.
    virtual void FormCloseQuery(QObject* Sender, bool& CanClose) = 0;

protected:
    void done(int r) override;
};
