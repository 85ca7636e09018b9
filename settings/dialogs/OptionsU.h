#pragma once
// The Options dialog: its list rows are the target list, its opacity edit, taskbar check box and
// three fields the basket's options, shown from and taken back into BasketSettings.
#include "settings/BasketSettings.h"
#include "settings/dialogs/FixedDialog.h"

#include <QIcon>
#include <QList>

#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TOptionsDlg : public FixedDialog {
    Q_OBJECT
public:
    explicit TOptionsDlg(QWidget* parent = nullptr);
    ~TOptionsDlg() override;

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    // Row i is target i: caption (column 0) Name, first sub-item (column 1) Path,
    // second sub-item (column 2, hidden) Info, image index Type.
    QTreeWidget* lvTargets;
    QPushButton* btnAdd;
    QPushButton* btnDel;
    QLabel* Label2;
    QLineEdit* editBasOpacity;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* Button5;
    QPushButton* Button6;
    QList<QIcon> ImageList1;   // 0 a text document, 1 a web page
    QCheckBox* chkNoTaskBar;
    QCheckBox* chkNotify;  // a notification after each drop that saved something

    int FPosLeft = 0;
    int FPosTop = 0;
    int FCurTarget = 0;
    // The opacity as read, written back as long as the edit still shows it.
    std::string FOpacityBytes = BasketOptions().Opacity;

    // Replaces rows, opacity text, check box and the three fields with the settings given.
    void ShowSettings(const BasketSettings& settings);
    // What the dialog shows, as settings.
    BasketSettings TakeSettings() const;
    // ShowSettings with the settings file's.
    void LoadSettings();
    // Writes what the dialog shows to the settings file; a refused write raises platform::Exception.
    void SaveSettings();
    // Appends each row's Name with its row index, in row order.
    void GetTargetNames(StringList& names) const;

    // The four properties of a row, and setting them; a Type without an image shows no icon.
    TargetItem RowTarget(int row) const;
    void SetRowTarget(QTreeWidgetItem* row, const TargetItem& target) const;
    static int ImageIndex(const QTreeWidgetItem* row);
    void SetImageIndex(QTreeWidgetItem* row, int index) const;
    // Appends a row with exactly the two sub-items.
    QTreeWidgetItem* AddRow(const TargetItem& target);
    // Widens the name and path columns to their contents.
    void FitColumns();

    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose) override;
    void btnAddClick(QObject* Sender);
    void btnDelClick(QObject* Sender);
    void btnUpClick(QObject* Sender);
    void btnDownClick(QObject* Sender);
    void lvTargetsDblClick(QObject* Sender);

    // Rows of the first and the last selected row; both -1 when none is selected.
    void GetSelectedRange(int& first, int& last) const;
    // The target item dialog's check boxes as Info letters: "", "T", "U" or "TU".
    std::string GetInfoLetters() const;
    // Ticks the target item dialog's check boxes from the letters "T" and "U" anywhere in info.
    void SetInfoLetters(const std::string& info) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The one instance, created when first opened; null while none exists.
extern TOptionsDlg* OptionsDlg;
// OptionsDlg, made (without an owner) when there is none yet.
TOptionsDlg* OptionsDialog();
