#pragma once
// The About box's form; everything it shows comes from its owning TAboutDialog.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TAboutDialog;

class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(TAboutDialog* AOwner);

    QLabel* imgIcon;
    QLabel* labProduct;
    QLabel* labVersion;
    QLabel* labCopyright;
    QLabel* labCompany;
    QLabel* labAuthor;
    QPlainTextEdit* listLicence;
    QPushButton* btnOk;

    void FormShow(QObject* Sender);
    // Opens the target of a link label; a plain label does nothing.
    void WebLinkClick(QObject* Sender);
    // Right button with Shift, Ctrl and Alt and nothing else shows the credit text as the author.
    void imgIconMouseDown(QObject* Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, bool Double);

    // The version words as "1.00(4.1208)".
    static QString VersionText(unsigned versionMS, unsigned versionLS);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TAboutDialog* FOwner;
};
