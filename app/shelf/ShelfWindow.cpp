/*
 * Shows the saved drops in a filtered list and runs the actions on them. Open reads the history
 * into the model, and a proxy between model and view hides the rows that the filter text does not
 * match. The actions start from the view's selection, which SelectedRows maps back to rows of the
 * model and SelectedPaths to file paths; the drag and the clipboard use the same paths. Trashing
 * files leaves their row in the list, while removing a row takes it out of the history and the
 * model.
 */
#include "app/shelf/ShelfWindow.h"

#include <QAction>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "app/shelf/DragRequestTime.h"
#include "app/shelf/FilesMime.h"
#include "app/shelf/PortalTransfer.h"
#include "app/shelf/ShelfModel.h"
#include "platform/winapi/QtAnsi.h"

namespace {

constexpr int kGap = 8;

// Paths are kept as bytes; decodeName makes Qt text of them, and fromLocalFile keeps a # in a name
// from being read as the start of a fragment.
QUrl FileUrl(const std::string& path) { return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))); }

// Rows drag out their files, offering the copy action alone: a receiver offered move would take
// the saved files out of their folder.
class ShelfList : public QTreeView {
public:
    ShelfList(ShelfWindow* shelf) : QTreeView(shelf), shelf_(shelf) {}

protected:
    void startDrag(Qt::DropActions) override
    {
        const std::vector<std::string> paths = shelf_->SelectedPaths();
        if (paths.empty())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(DragMimeDataWithPortalKey(paths));
        // The offer has to be made before exec and lives until exec returns, which is when the
        // drag has ended.
        const DragRequestTime::Offer offer(UriList(paths));
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

private:
    ShelfWindow* shelf_;
};

}  // namespace

ShelfWindow::ShelfWindow(std::string historyFile, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(std::move(historyFile))
{
    setWindowTitle(tr("最近保存"));
    resize(420, 360);
    filter = new QLineEdit(this);
    filter->setPlaceholderText(tr("筛选"));
    filter->setClearButtonEnabled(true);
    note = new QLabel(this);
    note->hide();
    model_ = new ShelfModel(palette(), style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon),
                            this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setFilterRole(ShelfModel::kHaystackRole);
    proxy_->setFilterKeyColumn(ShelfModel::kName);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    list = new ShelfList(this);
    list->setModel(proxy_);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Needs the model already set, since a section must exist before its mode can be given.
    list->header()->setSectionResizeMode(ShelfModel::kName, QHeaderView::Stretch);
    list->header()->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(note);
    layout->addWidget(list);

    const auto item = [this](const QString& text, QKeySequence key, void (ShelfWindow::*run)()) {
        auto* action = new QAction(text, list);
        action->setShortcut(key);
        // The shortcuts work only with the focus in the list, so Delete and Copy in the filter
        // still edit its text.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, run);
        list->addAction(action);
        return action;
    };
    miCopy = item(tr("复制(&C)"), QKeySequence::Copy, &ShelfWindow::CopySelected);
    miShowInFolder = item(tr("在文件夹中显示(&S)"), {}, &ShelfWindow::ShowSelectedInFolder);
    miTrash = item(tr("移到回收站(&T)"), QKeySequence::Delete, &ShelfWindow::TrashSelected);
    miRemove = item(tr("从列表中移除(&M)"), {}, &ShelfWindow::RemoveSelected);
    connect(list, &QTreeView::activated, this, [this] { OpenSelected(); });
    // As a fixed string, characters such as * and . in the filter match themselves.
    connect(filter, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
    setFocusProxy(filter);
}

ShelfWindow::~ShelfWindow() = default;

void ShelfWindow::Open(bool kept, const QRect& near)
{
    std::vector<DropRecord> drops;
    if (!kept) {
        note->setText(tr("没有记录保存历史（见选项）。"));
    } else if (auto recent = history_.Recent(DropHistory::kKeptDrops)) {
        drops = std::move(*recent);
        note->setText(drops.empty() ? tr("还没有保存过。") : QString());
    } else {
        note->setText(tr("无法读取保存历史：") + platform::QStringFromAnsi(history_.Error()));
    }
    note->setVisible(!note->text().isEmpty());
    model_->Reset(std::move(drops), QDateTime::currentDateTime());

    // Beside the basket, on the side with room, inside its screen's work area.
    const QScreen* screen = QGuiApplication::screenAt(near.center());
    // With no screen under near's centre, the area is the window's own size at the origin, and
    // both clamps below then give 0.
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), size());
    QPoint at(near.right() + kGap, near.top());
    // On a 1920 wide screen, a near 54 wide at x 1800 gives 1853 + 8 = 1861; with a 420 wide
    // window that passes 1919, so it goes left to 1800 - 8 - 420 = 1372.
    if (at.x() + width() > area.right())
        at.setX(near.left() - kGap - width());
    // std::max keeps the upper bound from falling below the lower, which std::clamp does not
    // allow, when the window is larger than the area.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    move(at);
    show();
    raise();
    activateWindow();
    filter->setFocus();
}

QString ShelfWindow::TimeText(std::int64_t timeMs, const QDateTime& now)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(timeMs);
    const QString time = at.toString(QStringLiteral("HH:mm"));
    // Counts calendar days, not hours: a drop at 23:50 looked at by 00:10 is yesterday's. A date
    // after now's gives a negative count and is shown in full.
    const qint64 days = at.date().daysTo(now.date());
    if (days == 0)
        return time;
    if (days == 1)
        return tr("昨天 %1").arg(time);
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

std::vector<int> ShelfWindow::SelectedRows() const
{
    // The set puts the rows in ascending model order, whatever order they were selected in;
    // RemoveSelected relies on that.
    std::set<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows(ShelfModel::kName))
        rows.insert(proxy_->mapToSource(index).row());
    return {rows.begin(), rows.end()};
}

std::vector<std::string> ShelfWindow::SelectedPaths() const
{
    std::vector<std::string> paths;
    for (int row : SelectedRows())
        for (const SavedPath& path : model_->Drop(row).paths)
            paths.push_back(path.path);
    return paths;
}

void ShelfWindow::CopySelected()
{
    const std::vector<std::string> paths = SelectedPaths();
    if (!paths.empty())
        QGuiApplication::clipboard()->setMimeData(ClipboardMimeData(paths));
}

void ShelfWindow::OpenSelected()
{
    for (const std::string& path : SelectedPaths())
        QDesktopServices::openUrl(FileUrl(path));
}

void ShelfWindow::ShowSelectedInFolder()
{
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty())
        return;
    QStringList uris;
    for (const std::string& path : paths)
        uris << FileUrl(path).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asked without waiting; without a file manager on the bus the folder is opened instead.
    const std::string folder = paths.front().substr(0, paths.front().rfind('/'));
    // The watcher belongs to the window until the answer or the 5 second timeout, which also
    // counts as an error. The lambda holds its own copy of folder, since this method has returned
    // by then.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [folder](QDBusPendingCallWatcher* done) {
        // For /a.txt the folder is cut to nothing, so the root is opened.
        if (done->isError())
            QDesktopServices::openUrl(FileUrl(folder.empty() ? "/" : folder));
        done->deleteLater();
    });
}

void ShelfWindow::TrashSelected()
{
    for (int row : SelectedRows()) {
        for (const SavedPath& path : model_->Drop(row).paths)
            QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path.path)));
        // The row stays, and its files are looked for again whether or not the trash took them.
        model_->Recheck(row);
    }
}

void ShelfWindow::RemoveSelected()
{
    const std::vector<int> rows = SelectedRows();
    // Goes from the last row to the first, as each removal moves the later rows up: with 2 and 5
    // selected, removing 2 first would turn 5 into 4. A row goes only once the history has removed
    // its record.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (history_.Remove(model_->Drop(*row).id))
            model_->RemoveDrop(*row);
}

void ShelfWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Down from the filter goes into the list; Enter there opens the first row.
    if (filter->hasFocus() && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Return)) {
        list->setFocus();
        // A row that is already current is kept. Otherwise making the first row current also
        // selects it, which OpenSelected needs.
        if (!list->currentIndex().isValid() && proxy_->rowCount() > 0)
            list->setCurrentIndex(proxy_->index(0, 0));
        if (event->key() == Qt::Key_Return)
            OpenSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}
