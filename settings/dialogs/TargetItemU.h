#pragma once
// The target item dialog: name, folder, text save format and the two extra-information flags
// of one save target. The Options dialog fills it before showing it and reads it after OK.
#include "settings/dialogs/FixedDialog.h"

#include <QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RadioGroup;

class TTargetItemDlg : public FixedDialog {
    Q_OBJECT
public:
    explicit TTargetItemDlg(QWidget* parent = nullptr);
    ~TTargetItemDlg() override;

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* editName;
    QLabel* Label2;
    QLineEdit* editPath;
    QPushButton* btnBrowse;
    QPushButton* Button1;
    QPushButton* Button2;
    RadioGroup* rgType;
    QGroupBox* GroupBox2;
    QCheckBox* chkURL;
    QCheckBox* chkText;

    void btnBrowseClick(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose) override;

    // Asks for a folder: owner, title, the folder to start in ("" for the default place).
    // Returns the chosen folder, or "" when the user cancels.
    using FolderPicker = std::function<QString(QWidget* owner, const QString& title, const QString& startFolder)>;
    // Replaces the picker (an empty one restores the standard folder dialog); returns the previous one.
    static FolderPicker SetFolderPicker(FolderPicker picker);
};

// The one instance, created at start-up; null while none exists.
extern TTargetItemDlg* TargetItemDlg;
// TargetItemDlg, made (without an owner) when there is none yet.
TTargetItemDlg* TargetItemDialog();
