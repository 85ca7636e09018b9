/*
 * Talks to the notification server over D-Bus without blocking. The first drop is queued while the
 * server is asked for its capabilities; the reply sends the queue, and later drops go out
 * directly. Each successful send returns an id, under which the drop's paths are remembered if the
 * server takes actions. A clicked action finds its paths by that id, and a closed notification
 * forgets them.
 */
#include "app/DropNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <filesystem>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpen = QStringLiteral("open");
const QString kShowInFolder = QStringLiteral("show-in-folder");
const QString kDefault = QStringLiteral("default");
// The number of notifications whose paths are kept. When 64 are held, the one with the lowest id
// makes way for the next.
constexpr qsizetype kRemembered = 64;

QString Tr(const char* text) { return QCoreApplication::translate("DropNotifier", text); }

// From the name's own bytes, so a name in no character set still names its file.
QString FileUri(const std::string& path)
{
    return QString::fromLatin1("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

QStringList FileUris(const std::vector<std::string>& paths)
{
    QStringList uris;
    for (const std::string& path : paths)
        uris.push_back(FileUri(path));
    return uris;
}

void Open(const std::string& path) { QDesktopServices::openUrl(QUrl(FileUri(path), QUrl::StrictMode)); }

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace

DropNotifier::DropNotifier(QObject* parent, BusSource bus) : QObject(parent), busSource_(std::move(bus)) {}

QDBusConnection& DropNotifier::Bus()
{
    // Every call goes through here, so both signals are connected before the first notification is
    // sent and no answer to it is missed.
    if (!bus_) {
        bus_ = busSource_();
        bus_->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(ActionInvoked(uint, QString)));
        bus_->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(NotificationClosed(uint, uint)));
    }
    return *bus_;
}

void DropNotifier::Notify(const DropSummary& drop)
{
    // The code further on takes the first path without asking whether there is one, so an empty
    // drop must stop here.
    if (drop.paths.empty())
        return;
    // Tests whether the answer is known, not what it is: a server without actions gets here too,
    // with false inside.
    if (takesActions_) {
        Send(drop);
        return;
    }
    waiting_.push_back(drop);
    AskCapabilities();
}

void DropNotifier::AskCapabilities()
{
    // One question at a time; drops that come meanwhile only join the queue.
    if (asking_)
        return;
    asking_ = true;
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QStringList> reply = *call;
        // The queue is emptied before the error check, so drops that found no server are forgotten
        // instead of being told of late.
        std::vector<DropSummary> waiting = std::exchange(waiting_, {});
        // No server: nothing is shown, and the next drop asks again, in case one has started.
        if (reply.isError())
            return;
        takesActions_ = reply.value().contains(QStringLiteral("actions"));
        for (const DropSummary& drop : waiting)
            Send(drop);
    });
}

void DropNotifier::Send(const DropSummary& drop)
{
    QStringList actions;
    // The list alternates key and label. The "default" key stands for a click on the notification
    // itself.
    if (*takesActions_)
        actions = {kDefault, Tr("打开"), kOpen, Tr("打开"), kShowInFolder, Tr("在文件夹中显示")};
    // Plasma shows a thumbnail of these and lets them be dragged out of the notification.
    const QVariantMap hints{{QStringLiteral("x-kde-urls"), FileUris(drop.paths)}};
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The 0 replaces no earlier notification, and the -1 leaves the display time to the server.
    notify << QStringLiteral("dropbasket") << 0u << QStringLiteral("dropbasket") << Tr("已保存 %1").arg(SavedWhat(drop))
           << Tr("到 %1（%2）").arg(drop.targetName, drop.targetFolder) << actions << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(notify), this);
    // The paths are copied into the callback, because the drop is only a reference and may be gone
    // when the reply arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, paths = drop.paths](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        // Without actions nothing will ask for the paths, so they are not kept.
        if (reply.isError() || !*takesActions_)
            return;
        // A server that never says a notification closed must not make the list grow for ever.
        if (shown_.size() >= kRemembered)
            shown_.erase(std::min_element(shown_.keyBegin(), shown_.keyEnd()).base());
        shown_.insert(reply.value(), paths);
    });
}

void DropNotifier::ActionInvoked(uint id, const QString& action)
{
    // The server's signals also tell of other programs' notifications; their ids are not found
    // here and are ignored.
    const auto shown = shown_.constFind(id);
    if (shown == shown_.constEnd())
        return;
    // A single saved entry is opened itself; for several, the folder holding the first one is
    // opened.
    if (action == kShowInFolder)
        ShowInFolder(*shown);
    else if (action == kOpen || action == kDefault)
        Open(shown->size() == 1 ? shown->front() : FolderOf(shown->front()));
}

void DropNotifier::NotificationClosed(uint id, uint) { shown_.remove(id); }

void DropNotifier::ShowInFolder(const std::vector<std::string>& paths)
{
    QDBusMessage show = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    show << FileUris(paths) << QString();
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(show), this);
    // The folder is worked out before the reply, from the first path, so the list must not be
    // empty; Notify sees to that.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [folder = FolderOf(paths.front())](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // No file manager answers on the bus: the folder opens in whatever opens folders.
        if (call->isError())
            Open(folder);
    });
}
