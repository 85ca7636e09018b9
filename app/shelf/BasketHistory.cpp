/*
 * Ties the recorded drops to what the user can do with them: look at them, copy or drag out the
 * last one, or undo it. Drops are written through recorder_ and read back through reader_ from the
 * same file, so the paths that read it flush the recorder first. Copying and dragging both take
 * their files from LastDropPaths, while undo picks its own record. The event filter serves two
 * widgets: it starts drags on one and refuses this program's own on the other.
 */
#include "app/shelf/BasketHistory.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QWidget>

#include "app/shelf/DragRequestTime.h"
#include "app/shelf/FilesMime.h"
#include "app/shelf/PortalTransfer.h"
#include "app/shelf/ShelfWindow.h"

#include "app/shelf/UndoDrop.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"

BasketHistory::BasketHistory(QWidget* basket, DropQueue& queue)
    : QObject(basket),
      basket_(basket),
      file_(HistoryFileName()),
      recorder_(queue, file_, true, [this](const std::string& aside) {
          // The recorder may report from its own thread; the queued call shows the box on this
          // object's thread, with its own copy of the name, and is dropped if the object goes
          // first.
          QMetaObject::invokeMethod(this, [this, aside] { TellSetAside(aside); }, Qt::QueuedConnection);
      })
{
}

void BasketHistory::SetKept(bool kept)
{
    kept_ = kept;
    recorder_.SetKept(kept);
}

void BasketHistory::Tell(const QString& text, unsigned icon)
{
    MessageBoxA(basket_, platform::AnsiFromQString(text).c_str(), platform::AnsiFromQString(tr("撤销上次保存")).c_str(),
                MB_OK | icon);
}

void BasketHistory::ShowShelf()
{
    recorder_.Flush();
    if (!shelf_)
        shelf_ = new ShelfWindow(file_, basket_);
    shelf_->Open(kept_, basket_->frameGeometry());
}

// Gives nothing when the history is not kept or cannot be read. Files that are gone are left out,
// so a drop of three with one deleted gives two paths; a symbolic link whose target is missing
// counts as gone too.
std::vector<std::string> BasketHistory::LastDropPaths()
{
    std::vector<std::string> paths;
    if (!kept_)
        return paths;
    recorder_.Flush();
    if (!reader_)
        reader_ = std::make_unique<DropHistory>(file_, [this](const std::string& aside) { TellSetAside(aside); });
    const auto recent = reader_->Recent(1);
    if (recent && !recent->empty())
        for (const SavedPath& path : recent->front().paths)
            if (QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(path.path))))
                paths.push_back(path.path);
    return paths;
}

void BasketHistory::CopyLastDrop()
{
    const std::vector<std::string> paths = LastDropPaths();
    // With nothing left to copy, the clipboard keeps what it had.
    if (!paths.empty())
        QGuiApplication::clipboard()->setMimeData(ClipboardMimeData(paths));
}

void BasketHistory::WatchDrags(QWidget* picture, QWidget* dropTarget)
{
    // Installed after the basket's own filters, so they see the events first.
    picture_ = picture;
    dropTarget_ = dropTarget;
    picture->installEventFilter(this);
    dropTarget->installEventFilter(this);
    DragRequestTime::Install();
}

bool BasketHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dropTarget_) {
        const QEvent::Type type = event->type();
        // source() is null for a drag from another program, so only this program's own are
        // refused. Returning true keeps the event from the widget and from the filters installed
        // earlier.
        if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
            static_cast<QDropEvent*>(event)->source()) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (watched != picture_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton || !(press->modifiers() & Qt::ControlModifier))
            return false;
        // From here until the release or the start of a drag, press and moves are swallowed, so
        // the basket's own handling of a plain drag never begins.
        dragOutFrom_ = press->position().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragOutFrom_)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Shorter moves may still be a click: with a start distance of 10, going 6 right and 3
        // down counts 9 and starts nothing.
        if ((at - *dragOutFrom_).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Cleared before exec, which runs an event loop until the drag ends; a move seen during or
        // after it must not start a second drag.
        dragOutFrom_.reset();
        const std::vector<std::string> paths = LastDropPaths();
        if (!paths.empty()) {
            auto* drag = new QDrag(picture_);
            drag->setMimeData(DragMimeDataWithPortalKey(paths));
            // Has to live through exec, which returns only when the drag is over; its destructor
            // then withdraws the URIs.
            const DragRequestTime::Offer offer(UriList(paths));
            drag->exec(Qt::CopyAction, Qt::CopyAction);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!dragOutFrom_)
            return false;
        dragOutFrom_.reset();
        return true;
    default:
        return false;
    }
}

void BasketHistory::UndoLastDrop()
{
    if (!kept_) {
        Tell(tr("没有记录保存历史（见选项），无法撤销。"), MB_ICONINFORMATION);
        return;
    }
    recorder_.Flush();  // the drop just saved counts
    if (!reader_)
        reader_ = std::make_unique<DropHistory>(file_, [this](const std::string& aside) { TellSetAside(aside); });
    const auto last = reader_->LastNotUndone();
    // Two levels of optional: the outer one is empty when the history could not be read, the inner
    // one when it holds no drop left to undo.
    if (!last) {
        Tell(tr("无法读取保存历史：") + platform::QStringFromAnsi(reader_->Error()), MB_ICONERROR);
        return;
    }
    if (!*last) {
        Tell(tr("没有可以撤销的保存。"), MB_ICONINFORMATION);
        return;
    }
    const UndoResult result = UndoDrop(**last);
    // Marked even when some files stayed, so the next undo turns to an older drop instead of
    // trying this one again.
    reader_->MarkUndone((*last)->id);
    QString kept;
    for (const std::string& path : result.changed)
        kept += "\n" + tr("%1（保存后已被修改）").arg(platform::QStringFromAnsi(path));
    for (const std::string& path : result.notTrashed)
        kept += "\n" + tr("%1（无法移到回收站）").arg(platform::QStringFromAnsi(path));
    if (!kept.isEmpty())
        Tell(tr("以下文件仍保留在原处：") + kept, MB_ICONWARNING);
}

void BasketHistory::TellSetAside(const std::string& aside)
{
    const QString text = tr("保存历史无法读取，已将它改名为 %1 并开始新的保存历史。").arg(platform::QStringFromAnsi(aside));
    MessageBoxA(basket_, platform::AnsiFromQString(text).c_str(),
                platform::AnsiFromQString(tr("警告")).c_str(), MB_OK | MB_ICONWARNING);
}
