/*
 * Edits the save targets and basket options in memory, with the widgets themselves as the working
 * copy. ShowSettings fills them and TakeSettings reads them back. Showing the dialog writes that
 * state to the settings file, and closing with anything but OK reads the file again, so Cancel
 * brings back what was last saved; OK checks the opacity and writes nothing here. Adding and
 * double-clicking both go through the shared target item dialog, filled before exec and read after
 * it. Rows carry their raw bytes beside the shown text, and those bytes are what gets saved.
 */
#include "settings/dialogs/OptionsU.h"

#include "platform/winapi/MessageBox.h"
#include "platform/posix/Numbers.h"
#include "platform/winapi/QtAnsi.h"
#include "settings/dialogs/DialogFont.h"
#include "settings/dialogs/RadioGroup.h"
#include "settings/SettingsPath.h"
#include "settings/dialogs/TargetItemU.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

#include <algorithm>

TOptionsDlg* OptionsDlg = nullptr;

namespace {

constexpr int kNameColumn = 0;
constexpr int kPathColumn = 1;
constexpr int kInfoColumn = 2;
constexpr int kImageIndexRole = Qt::UserRole;
constexpr int kMinNameWidth = 60;
constexpr int kMinPathWidth = 80;
// The bytes as read from the file, since the shown text may have lost what the code page cannot show.
constexpr int kBytesRole = Qt::UserRole + 1;

// The length is passed along, so a zero byte inside does not cut the string; a cell never given
// bytes yields an empty string.
std::string RowBytes(const QTreeWidgetItem* row, int column)
{
    const QByteArray bytes = row->data(column, kBytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Text and bytes are set together, because RowBytes reads only the bytes; a bare setText would
// change the display but not what gets saved.
void SetRowBytes(QTreeWidgetItem* row, int column, const std::string& bytes)
{
    row->setText(column, platform::QStringFromAnsi(bytes));
    row->setData(column, kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Text typed over a shown value: the original bytes while it still reads as shown.
std::string EditedBytes(const QString& text, const std::string& original)
{
    // Compares in decoded form: if a byte was lost in decoding, the untouched text still matches
    // and the original comes back, whereas encoding the text anew would save the substitute.
    return text == platform::QStringFromAnsi(original) ? original : platform::AnsiFromQString(text);
}

QPushButton* HintedButton(const char* caption, const QString& hint, QRect geometry, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setGeometry(geometry);
    button->setToolTip(hint);
    // Push buttons in a dialog are auto-default by nature; with that off, Enter on one of these
    // goes to the OK button instead of adding or deleting a target.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TOptionsDlg::TOptionsDlg(QWidget* parent) : FixedDialog(parent, 394, 324)
{
    setWindowTitle(tr("选项"));
    setFont(DialogFont());

    GroupBox1 = new QGroupBox(tr(" 保存目标 "), this);
    GroupBox1->setGeometry(16, 16, 361, 161);
    GroupBox2 = new QGroupBox(tr(" 拖放篮选项 "), this);
    GroupBox2->setGeometry(16, 184, 361, 89);

    // The position in this list is the Type it stands for, so the order must match the items of
    // the target item dialog's rgType: TEXT 0, HTML 1.
    ImageList1 = {QIcon(QStringLiteral(":/assets/text-document.png")),
                  QIcon(QStringLiteral(":/assets/web-page.png"))};

    lvTargets = new QTreeWidget(GroupBox1);
    lvTargets->setGeometry(16, 24, 273, 121);
    lvTargets->setColumnCount(3);
    lvTargets->setHeaderLabels({tr("目标"), tr("路径"), QString()});
    lvTargets->setColumnWidth(kNameColumn, kMinNameWidth);
    lvTargets->setColumnWidth(kPathColumn, 188);
    // Hidden only after stretching is off, or the hidden section still widens the list.
    lvTargets->header()->setStretchLastSection(false);
    lvTargets->setColumnHidden(kInfoColumn, true);
    lvTargets->setRootIsDecorated(false);
    lvTargets->setItemsExpandable(false);
    lvTargets->setUniformRowHeights(true);
    lvTargets->setAllColumnsShowFocus(true);
    lvTargets->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTargets->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTargets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTargets->setIconSize(QSize(16, 16));
    // Grid lines between the cells, as a report-style list draws them.
    // The selection stays visible when the list loses the focus.
    lvTargets->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                            "border-bottom: 1px solid palette(mid); }"
                                            "QTreeView::item:selected { background: palette(highlight); "
                                            "color: palette(highlighted-text); }"));
    lvTargets->setToolTip(tr("双击修改目标项目"));

    btnAdd = HintedButton("+", tr("增加目标项目"), {304, 24, 33, 25}, GroupBox1);
    btnDel = HintedButton("-", tr("删除目标项目"), {304, 56, 33, 25}, GroupBox1);
    btnUp = HintedButton("↑", tr("选择项目上移"), {304, 88, 35, 25}, GroupBox1);
    btnDown = HintedButton("↓", tr("选择项目下移"), {304, 120, 35, 25}, GroupBox1);

    Label2 = new QLabel(tr("不透明度(1-256)："), GroupBox2);
    Label2->move(24, 28);
    Label2->adjustSize();
    editBasOpacity = new QLineEdit(QStringLiteral("192"), GroupBox2);
    editBasOpacity->setGeometry(128, 24, 65, 20);
    chkNoTaskBar = new QCheckBox(tr("不在任务栏显示"), GroupBox2);
    chkNoTaskBar->setGeometry(224, 24, 113, 17);
    chkNoTaskBar->setChecked(true);
    chkNotify = new QCheckBox(tr("保存后显示通知"), GroupBox2);
    chkNotify->setGeometry(24, 56, 313, 17);

    Button5 = new QPushButton(tr("确定"), this);
    Button5->setGeometry(200, 288, 75, 25);
    Button5->setDefault(true);
    Button6 = new QPushButton(tr("取消"), this);
    Button6->setGeometry(296, 288, 75, 25);
    Button6->setAutoDefault(false);
    connect(Button5, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button6, &QPushButton::clicked, this, &QDialog::reject);

    QWidget* order[] = {lvTargets, btnAdd, btnDel, btnUp, btnDown, editBasOpacity, chkNoTaskBar, chkNotify, Button5, Button6};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(btnAdd); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(btnDel); });
    connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(btnUp); });
    connect(btnDown, &QPushButton::clicked, this, [this] { btnDownClick(btnDown); });
    // On the viewport, so a double-click on the list's empty part counts too.
    lvTargets->viewport()->installEventFilter(this);

    OptionsDlg = this;
}

TOptionsDlg* OptionsDialog()
{
    return OptionsDlg ? OptionsDlg : new TOptionsDlg;
}

TOptionsDlg::~TOptionsDlg()
{
    // A later instance may have taken the pointer over; then it must stay.
    if (OptionsDlg == this)
        OptionsDlg = nullptr;
}

int TOptionsDlg::ImageIndex(const QTreeWidgetItem* row)
{
    return row->data(kNameColumn, kImageIndexRole).toInt();
}

void TOptionsDlg::SetImageIndex(QTreeWidgetItem* row, int index) const
{
    row->setData(kNameColumn, kImageIndexRole, index);
    // The index is kept even when there is no picture for it: Type 7 shows no icon, yet RowTarget
    // still returns 7 and saving does not alter it.
    row->setIcon(kNameColumn, index >= 0 && index < ImageList1.size() ? ImageList1[index] : QIcon());
}

TargetItem TOptionsDlg::RowTarget(int row) const
{
    const QTreeWidgetItem* item = lvTargets->topLevelItem(row);
    return {RowBytes(item, kNameColumn), RowBytes(item, kPathColumn), ImageIndex(item), RowBytes(item, kInfoColumn)};
}

void TOptionsDlg::SetRowTarget(QTreeWidgetItem* row, const TargetItem& target) const
{
    SetRowBytes(row, kNameColumn, target.Name);
    SetRowBytes(row, kPathColumn, target.Path);
    SetRowBytes(row, kInfoColumn, target.Info);
    SetImageIndex(row, target.Type);
}

QTreeWidgetItem* TOptionsDlg::AddRow(const TargetItem& target)
{
    auto* row = new QTreeWidgetItem(lvTargets);
    SetRowTarget(row, target);
    return row;
}

void TOptionsDlg::ShowSettings(const BasketSettings& settings)
{
    lvTargets->clear();
    for (const TargetItem& target : settings.Targets)
        AddRow(target);
    // FOpacityBytes must be what the edit shows, because TakeSettings compares the two to tell
    // typed text from untouched text.
    FOpacityBytes = settings.Options.Opacity;
    editBasOpacity->setText(platform::QStringFromAnsi(FOpacityBytes));
    chkNoTaskBar->setChecked(settings.Options.NoTaskBar);
    chkNotify->setChecked(settings.Options.Notify);
    FPosLeft = settings.Options.PosLeft;
    FPosTop = settings.Options.PosTop;
    FCurTarget = settings.Options.CurTarget;
    FitColumns();
}

BasketSettings TOptionsDlg::TakeSettings() const
{
    BasketSettings settings;
    for (int i = 0; i < lvTargets->topLevelItemCount(); ++i)
        settings.Targets.push_back(RowTarget(i));
    settings.Options = {EditedBytes(editBasOpacity->text(), FOpacityBytes), chkNoTaskBar->isChecked(), FPosLeft,
                        FPosTop, FCurTarget, chkNotify->isChecked()};
    return settings;
}

void TOptionsDlg::LoadSettings()
{
    BasketSettings settings;
    settings.Load();
    ShowSettings(settings);
}

void TOptionsDlg::FitColumns()
{
    // The name as wide as its widest entry, but never so wide that no path shows; the path
    // takes at least the rest of the list, scrolling when longer.
    const int listWidth = lvTargets->width() - 2 * lvTargets->frameWidth();
    lvTargets->resizeColumnToContents(kNameColumn);
    // std::clamp needs a lower bound not above the upper, hence the std::max on the upper one.
    // With 271 usable pixels the name may take 60 to 191: a name 250 wide is cut to 191 and leaves
    // 80 for the path.
    lvTargets->setColumnWidth(kNameColumn, std::clamp(lvTargets->columnWidth(kNameColumn), kMinNameWidth,
                                                      std::max(kMinNameWidth, listWidth - kMinPathWidth)));
    lvTargets->resizeColumnToContents(kPathColumn);
    // Uses the name width just set, so the name column must be settled first: a name of 60 in 271
    // pixels gives the path at least 211.
    lvTargets->setColumnWidth(kPathColumn, std::max(lvTargets->columnWidth(kPathColumn),
                                                    listWidth - lvTargets->columnWidth(kNameColumn)));
}

void TOptionsDlg::SaveSettings()
{
    TakeSettings().Save();
}

void TOptionsDlg::GetTargetNames(StringList& names) const
{
    for (int i = 0; i < lvTargets->topLevelItemCount(); ++i)
        names.push_back({RowBytes(lvTargets->topLevelItem(i), kNameColumn), i});
}

void TOptionsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // saving then would overwrite the undo copy with half-done edits.
    if (!event->spontaneous())
        FormShow(this);
}

void TOptionsDlg::FormShow(QObject*)
{
    // The file becomes the undo copy; the dialog opens even when it cannot be written.
    try {
        SaveSettings();
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
}

void TOptionsDlg::FormCloseQuery(QObject*, bool& CanClose)
{
    // FixedDialog::done has already stored the result being asked about. Cancel, Escape and the
    // close box drop the edits by reading the file again, with CanClose left true.
    if (result() != QDialog::Accepted) {
        LoadSettings();
        return;
    }
    int opacity = 0;
    const char* error = nullptr;
    // Both ends are allowed: 1 and 256 pass, 0 and 257 get the range message, and text that is no
    // integer gets the first one. After a refusal the edits stay in the dialog for correction.
    if (!platform::TryStrToInt(platform::AnsiFromQString(editBasOpacity->text()), opacity))
        error = QT_TR_NOOP("输入了不正确的数字！");
    else if (opacity < 1 || opacity > 256)
        error = QT_TR_NOOP("输入的不透明度值超出范围，只能在1到256之间！");
    if (!error)
        return;
    CanClose = false;
    MessageBoxA(this, platform::AnsiFromQString(tr(error)).c_str(), platform::AnsiFromQString(tr("错误")).c_str(),
                MB_OK | MB_ICONERROR);
}

void TOptionsDlg::btnAddClick(QObject*)
{
    TargetItemDialog()->editName->clear();
    TargetItemDialog()->editPath->clear();
    // The dialog is shared with lvTargetsDblClick, which leaves the name edit disabled.
    TargetItemDialog()->editName->setEnabled(true);
    if (TargetItemDialog()->exec() != QDialog::Accepted)
        return;

    const TargetItem entered{platform::AnsiFromQString(TargetItemDialog()->editName->text()),
                             platform::AnsiFromQString(TargetItemDialog()->editPath->text()),
                             TargetItemDialog()->rgType->ItemIndex(), GetInfoLetters()};
    // The name goes to the code page and back before comparing, so it is matched in the form in
    // which the rows show theirs.
    const QString name = platform::QStringFromAnsi(entered.Name);
    for (int i = 0; i < lvTargets->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvTargets->topLevelItem(i);
        if (row->text(kNameColumn).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Case is ignored, so "Notes" meets an existing "notes". Yes rewrites that row in place,
        // including the spelling of its name; No drops the entry. Either way the search ends at
        // the first match and no row is appended.
        if (MessageBoxA(this, platform::AnsiFromQString(tr("同名目标已经存在，是否覆盖？")).c_str(),
                        platform::AnsiFromQString(tr("警告")).c_str(),
                        MB_YESNO | MB_ICONWARNING) == IDYES)
            SetRowTarget(row, entered);
        FitColumns();
        return;
    }
    AddRow(entered);
    FitColumns();
}

void TOptionsDlg::btnDelClick(QObject*)
{
    if (MessageBoxA(this, platform::AnsiFromQString(tr("确实要删除这些目标吗？")).c_str(),
                    platform::AnsiFromQString(tr("警告")).c_str(),
                    MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // Runs from the end, since taking row i moves the later rows up by one and a forward loop
    // would skip the row after each deleted one. takeTopLevelItem hands over ownership, so the row
    // is deleted here.
    for (int i = lvTargets->topLevelItemCount() - 1; i >= 0; --i)
        if (lvTargets->topLevelItem(i)->isSelected())
            delete lvTargets->takeTopLevelItem(i);
}

// Moving the neighbour row to the block's other end shifts the whole block by one place;
// every row keeps its data and selection, the neighbour ends unselected.
void TOptionsDlg::btnUpClick(QObject*)
{
    int first, last;
    GetSelectedRange(first, last);
    if (first <= 0)
        return;
    QTreeWidgetItem* neighbour = lvTargets->takeTopLevelItem(first - 1);
    // With A B C D and B, C selected, first is 1 and last 2: taking A leaves B C D, and inserting
    // it at 2 gives B C A D. Unselected rows between first and last move with the block.
    lvTargets->insertTopLevelItem(last, neighbour);
    neighbour->setSelected(false);
}

void TOptionsDlg::btnDownClick(QObject*)
{
    int first, last;
    GetSelectedRange(first, last);
    if (last < 0 || last == lvTargets->topLevelItemCount() - 1)
        return;
    QTreeWidgetItem* neighbour = lvTargets->takeTopLevelItem(last + 1);
    // With A B C D and B, C selected, taking D leaves the block where it is, and inserting D at
    // first, which is 1, gives A D B C.
    lvTargets->insertTopLevelItem(first, neighbour);
    neighbour->setSelected(false);
}

bool TOptionsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvTargets->viewport() && event->type() == QEvent::MouseButtonDblClick)
        lvTargetsDblClick(lvTargets);
    return QDialog::eventFilter(watched, event);
}

void TOptionsDlg::lvTargetsDblClick(QObject*)
{
    int first, last;
    // The first selected row is edited, wherever in the list the click landed; with nothing
    // selected there is nothing to edit.
    GetSelectedRange(first, last);
    if (first < 0)
        return;
    QTreeWidgetItem* row = lvTargets->topLevelItem(first);
    TargetItem target = RowTarget(first);
    TargetItemDialog()->editName->setText(platform::QStringFromAnsi(target.Name));
    TargetItemDialog()->editPath->setText(platform::QStringFromAnsi(target.Path));
    SetInfoLetters(target.Info);
    // SetItemIndex limits the value, so a Type of 5 shows as item 1 and OK then stores 1, while
    // Cancel leaves the row's 5 untouched.
    TargetItemDialog()->rgType->SetItemIndex(target.Type);
    TargetItemDialog()->editName->setEnabled(false);
    if (TargetItemDialog()->exec() != QDialog::Accepted)
        return;

    // The name is not read back, since its edit was disabled. An untouched path keeps its original
    // bytes.
    target.Path = EditedBytes(TargetItemDialog()->editPath->text(), target.Path);
    target.Info = GetInfoLetters();
    target.Type = TargetItemDialog()->rgType->ItemIndex();
    SetRowTarget(row, target);
    FitColumns();
}

void TOptionsDlg::GetSelectedRange(int& first, int& last) const
{
    const int count = lvTargets->topLevelItemCount();
    first = -1;
    last = -1;
    // The two searches start at opposite ends and stop at the first hit: with rows 1 and 3
    // selected they give 1 and 3, though row 2 between them is not selected.
    for (int i = 0; i < count && first < 0; ++i)
        if (lvTargets->topLevelItem(i)->isSelected())
            first = i;
    for (int i = count - 1; i >= 0 && last < 0; --i)
        if (lvTargets->topLevelItem(i)->isSelected())
            last = i;
}

std::string TOptionsDlg::GetInfoLetters() const
{
    std::string letters;
    // T goes before U whatever order the letters had, so "UT" comes back as "TU", and other
    // letters are not kept.
    if (TargetItemDialog()->chkText->isChecked())
        letters += 'T';
    if (TargetItemDialog()->chkURL->isChecked())
        letters += 'U';
    return letters;
}

void TOptionsDlg::SetInfoLetters(const std::string& info) const
{
    // Character-wise, so a trail byte of a double-byte character is no letter.
    const QString letters = platform::QStringFromAnsi(info);
    TargetItemDialog()->chkText->setChecked(letters.contains(u'T'));
    TargetItemDialog()->chkURL->setChecked(letters.contains(u'U'));
}
