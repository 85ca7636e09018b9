#include "platform/x11/ArkExtract.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>

namespace platform {

std::string ArkExtractTo(const QString& service, const QString& path, const std::string& folder)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.kde.ark.DndExtract"),
                                                       QStringLiteral("extractSelectedFilesTo"));
    call << QFile::decodeName(QByteArray::fromStdString(folder));
    // Ark answers once the extraction has started; the files may follow later.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 30000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
    return {};
}

}  // namespace platform
