#include "platform/x11/ArkExtract.h"

#include <QFile>

#include "platform/posix/Utf8.h"
#include "platform/x11/PendingDBusCall.h"

namespace platform {

namespace {

QDBusMessage ExtractCall(const QString& service, const QString& path, const std::string& folder)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.kde.ark.DndExtract"),
                                                       QStringLiteral("extractSelectedFilesTo"));
    call << QFile::decodeName(QByteArray::fromStdString(folder));
    return call;
}

}  // namespace

// Ark takes a path, not a URI, and a D-Bus string holds only UTF-8: a folder named otherwise
// would reach Ark as another name, and it would write elsewhere.
ArkExtraction::ArkExtraction(const QString& service, const QString& path, const std::string& folder)
{
    if (IsUtf8(folder))
        call_ = std::make_unique<PendingDBusCall>(ExtractCall(service, path, folder), std::chrono::seconds(30));
}

ArkExtraction::~ArkExtraction() = default;

bool ArkExtraction::Answered() const { return !call_ || call_->Finished(); }

std::optional<std::string> ArkExtraction::Wait(const std::function<bool()>& cancelled) const
{
    if (!call_)
        return std::string("Ark cannot be told a folder whose name is not UTF-8");
    const std::optional<QDBusMessage> reply = call_->Wait(cancelled);
    if (!reply)
        return std::nullopt;
    if (reply->type() == QDBusMessage::ErrorMessage)
        return (reply->errorName() + QStringLiteral(": ") + reply->errorMessage()).toStdString();
    return std::string();
}

}  // namespace platform
