/*
 * Lets the user enter one save target and refuses OK until a name is given and the folder exists.
 * It neither loads nor saves: the caller fills the widgets, runs exec and reads them afterwards,
 * so the shared instance keeps its last contents between uses. Browsing goes through a replaceable
 * picker held in one static, which applies to every instance.
 */
#include "settings/dialogs/TargetItemU.h"

#include "platform/winapi/CodePage.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"
#include "settings/dialogs/DialogFont.h"
#include "settings/dialogs/RadioGroup.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TTargetItemDlg* TargetItemDlg = nullptr;

namespace {

QString StandardFolderPicker(QWidget* owner, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(owner, title, startFolder.isEmpty() ? QDir::homePath() : startFolder,
                                             QFileDialog::ShowDirsOnly);
}

// The settings file keeps one value a line; a folder's name may hold a line break all the same.
bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

TTargetItemDlg::FolderPicker& Picker()
{
    // Made on first use, so SetFolderPicker can be called before any dialog exists.
    static TTargetItemDlg::FolderPicker picker = StandardFolderPicker;
    return picker;
}

}  // namespace

TTargetItemDlg::FolderPicker TTargetItemDlg::SetFolderPicker(FolderPicker picker)
{
    FolderPicker previous = std::move(Picker());
    // The old picker was moved from, so a new value must go in before the next call; an empty
    // std::function would throw when called, hence the standard one in its place.
    Picker() = picker ? std::move(picker) : FolderPicker(StandardFolderPicker);
    return previous;
}

TTargetItemDlg::TTargetItemDlg(QWidget* parent) : FixedDialog(parent, 409, 284)
{
    setWindowTitle(tr("目标项"));
    setFont(DialogFont());

    GroupBox1 = new QGroupBox(tr(" 保存位置 "), this);
    GroupBox1->setGeometry(16, 16, 377, 97);
    Label1 = new QLabel(tr("目标："), GroupBox1);
    Label1->move(24, 28);
    Label1->adjustSize();
    editName = new QLineEdit(GroupBox1);
    editName->setGeometry(64, 24, 121, 20);
    Label2 = new QLabel(tr("路径："), GroupBox1);
    Label2->move(24, 60);
    Label2->adjustSize();
    editPath = new QLineEdit(GroupBox1);
    editPath->setGeometry(64, 56, 257, 20);
    btnBrowse = new QPushButton(QStringLiteral("…"), GroupBox1);
    btnBrowse->setGeometry(320, 56, 25, 21);
    btnBrowse->setAutoDefault(false);

    Button1 = new QPushButton(tr("确定"), this);
    Button1->setGeometry(216, 248, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(tr("取消"), this);
    Button2->setGeometry(312, 248, 75, 25);
    Button2->setAutoDefault(false);

    rgType = new RadioGroup(tr(" 文本保存格式 "), {QStringLiteral("TEXT"), QStringLiteral("HTML")}, 2, this);
    rgType->setGeometry(16, 120, 377, 49);
    // Without this no button is checked and ItemIndex would return -1.
    rgType->SetItemIndex(0);

    GroupBox2 = new QGroupBox(tr(" 拖放Web图片时的附加信息 "), this);
    GroupBox2->setGeometry(16, 176, 377, 57);
    chkURL = new QCheckBox(QStringLiteral("URL"), GroupBox2);
    chkURL->setGeometry(192, 24, 121, 17);
    chkText = new QCheckBox(tr("文本，HTML"), GroupBox2);
    chkText->setGeometry(8, 24, 121, 17);

    QWidget* order[] = {editName, editPath, btnBrowse, Button1, Button2,
                        rgType->Button(0), rgType->Button(1), chkURL, chkText};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(btnBrowse); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    TargetItemDlg = this;
}

TTargetItemDlg* TargetItemDialog()
{
    return TargetItemDlg ? TargetItemDlg : new TTargetItemDlg;
}

TTargetItemDlg::~TTargetItemDlg()
{
    // Only the registered instance clears the pointer, so deleting an older one does not hide a
    // newer one.
    if (TargetItemDlg == this)
        TargetItemDlg = nullptr;
}

void TTargetItemDlg::btnBrowseClick(QObject*)
{
    const QFileInfo current(editPath->text());
    // An empty path or a missing folder gives "", which sends the standard picker to the home
    // folder; a relative path is made absolute first.
    const QString start = !editPath->text().isEmpty() && current.isDir() ? current.absoluteFilePath() : QString();
    const QString picked = Picker()(this, tr("选择目标路径"), start);
    // Cancelling returns an empty string and leaves the typed path alone.
    if (!picked.isEmpty())
        editPath->setText(QDir::toNativeSeparators(picked));
}

void TTargetItemDlg::FormCloseQuery(QObject*, bool& CanClose)
{
    // Cancel needs no valid input; what was typed stays in the widgets until the caller overwrites
    // it.
    if (result() != QDialog::Accepted)
        return;
    const char* error = nullptr;
    // The first failing check decides the message, so an empty path is reported as empty rather
    // than as not existing. The path must be a directory; a plain file fails the last check.
    if (editName->text().isEmpty())
        error = QT_TR_NOOP("目标名不可为空！");
    else if (HasLineBreak(editName->text()))
        error = QT_TR_NOOP("目标名不可包含换行符！");
    else if (editPath->text().isEmpty())
        error = QT_TR_NOOP("目标路径不可为空！");
    else if (HasLineBreak(editPath->text()))
        error = QT_TR_NOOP("目标路径不可包含换行符！");
    else if (!QFileInfo(editPath->text()).isDir())
        error = QT_TR_NOOP("目标路径不存在！");
    if (!error)
        return;
    CanClose = false;
    MessageBoxA(this, platform::AnsiFromQString(tr(error)).c_str(), platform::AnsiFromQString(tr("错误")).c_str(),
                MB_OK | MB_ICONERROR);
}
