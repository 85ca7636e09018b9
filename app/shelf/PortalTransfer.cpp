/*
 * Adds a file transfer key from the desktop portal to a drag's data. StartTransfer opens a
 * session, hands over a descriptor for each file it can open and gives back the key, or an empty
 * one on failure. A Transfer object parented to the data then ends the session. The two requests
 * block the calling thread for up to two seconds each, while stops are sent without waiting.
 */
#include "app/shelf/PortalTransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QMimeData>
#include <QVariantMap>

#include "app/shelf/FilesMime.h"

namespace {

constexpr int kTimeoutMs = 2000;

QDBusMessage Call(const char* method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Documents"),
                                          QStringLiteral("/org/freedesktop/portal/documents"),
                                          QStringLiteral("org.freedesktop.portal.FileTransfer"), QString::fromLatin1(method));
}

// Lives with the drag's data; its end stops the transfer.
class Transfer : public QObject {
public:
    Transfer(QString key, QObject* data) : QObject(data), key_(std::move(key)) {}
    // Runs when the drag's data deletes its children; send waits for no reply, so a slow portal
    // does not hold that up.
    ~Transfer() override
    {
        QDBusMessage stop = Call("StopTransfer");
        stop << key_;
        QDBusConnection::sessionBus().send(stop);
    }

private:
    const QString key_;
};

// The key for paths; empty when the portal is not there or refused.
QString StartTransfer(const std::vector<std::string>& paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    QDBusMessage start = Call("StartTransfer");
    // With autostop off the key outlives a receiver's first fetch; the end of the drag's data
    // stops it instead.
    start << QVariantMap{{QStringLiteral("writable"), false}, {QStringLiteral("autostop"), false}};
    const QDBusMessage started = bus.call(start, QDBus::Block, kTimeoutMs);
    if (started.type() != QDBusMessage::ReplyMessage || started.arguments().isEmpty())
        return {};
    const QString key = started.arguments().first().toString();
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    QList<QDBusUnixFileDescriptor> files;
    for (const std::string& path : paths) {
        // With O_PATH the descriptor only identifies the file and its content cannot be read
        // through it. A file that cannot be opened is left out.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_PATH);
        if (fd < 0)
            continue;
        files.append(QDBusUnixFileDescriptor(fd));  // keeps a duplicate
        ::close(fd);
    }
    QDBusMessage add = Call("AddFiles");
    add << key << QVariant::fromValue(files) << QVariantMap();
    const QDBusMessage added = bus.call(add, QDBus::Block, kTimeoutMs);
    // No Transfer exists yet to end this session, so a failure has to stop it here. A list left
    // empty counts as failure even if the portal accepted it.
    if (added.type() != QDBusMessage::ReplyMessage || files.isEmpty()) {
        QDBusMessage stop = Call("StopTransfer");
        stop << key;
        bus.send(stop);
        return {};
    }
    return key;
}

}  // namespace

QMimeData* DragMimeDataWithPortalKey(const std::vector<std::string>& paths)
{
    QMimeData* data = DragMimeData(paths);
    const QString key = StartTransfer(paths);
    if (!key.isEmpty()) {
        data->setData(QStringLiteral("application/vnd.portal.filetransfer"), key.toUtf8());
        new Transfer(key, data);
    }
    return data;
}
