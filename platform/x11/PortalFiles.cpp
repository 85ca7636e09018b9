/*
 * Turns a file-transfer key carried by a drag or the clipboard into local paths. PortalFilesKey
 * finds the key, the PortalFilesRequest constructor sends it over D-Bus at once, and Wait turns
 * the reply into byte strings in the file system's encoding. AllReadable checks such a list as a
 * whole.
 */
#include "platform/x11/PortalFiles.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QFile>
#include <QMimeData>
#include <QVariantMap>

#include "platform/x11/PendingDBusCall.h"

namespace platform {

std::optional<QByteArray> PortalFilesKey(const QMimeData& data)
{
    // The newer format goes first; an empty key under it falls through to the older one.
    for (const char* format : {"application/vnd.portal.filetransfer", "application/vnd.portal.files"}) {
        const QString name = QString::fromLatin1(format);
        if (!data.hasFormat(name))
            continue;
        QByteArray key = data.data(name);
        // Some sources end the key with a NUL.
        key.truncate(key.indexOf('\0') < 0 ? key.size() : key.indexOf('\0'));
        key = key.trimmed();
        if (!key.isEmpty())
            return key;
    }
    return std::nullopt;
}

PortalFilesRequest::PortalFilesRequest(const QByteArray& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Documents"), QStringLiteral("/org/freedesktop/portal/documents"),
        QStringLiteral("org.freedesktop.portal.FileTransfer"), QStringLiteral("RetrieveFiles"));
    call << QString::fromUtf8(key) << QVariantMap();
    call_ = std::make_unique<PendingDBusCall>(call, std::chrono::seconds(5));
}

PortalFilesRequest::~PortalFilesRequest() = default;

std::optional<std::vector<std::string>> PortalFilesRequest::Wait(const std::function<bool()>& cancelled) const
{
    const std::optional<QDBusMessage> reply = call_->Wait(cancelled);
    if (!reply)
        return std::nullopt;
    std::vector<std::string> paths;
    // An error reply, a timeout among them, gives an empty list; nullopt is kept for a cancel, so
    // a caller can tell the two apart.
    if (reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty())
        return paths;
    for (const QString& path : reply->arguments().first().toStringList()) {
        const QByteArray bytes = QFile::encodeName(path);
        paths.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return paths;
}

bool AllReadable(const std::vector<std::string>& paths)
{
    // An empty list must not pass as readable just because the loop finds nothing wrong.
    if (paths.empty())
        return false;
    for (const std::string& path : paths)
        if (::access(path.c_str(), R_OK) != 0)
            return false;
    return true;
}

}  // namespace platform
