/*
 * Detects a picture's format from its bytes and makes the file name's suffix agree with it; bytes
 * of no known format leave the name alone.
 */
#include "platform/x11/DraggedPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace platform {

namespace {

QString DetectedSuffix(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader(&buffer).format();
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}

}  // namespace

QString NameWithPictureSuffix(const QString& name, const QByteArray& bytes)
{
    const QString suffix = DetectedSuffix(bytes);
    if (suffix.isEmpty())
        return name;
    const QFileInfo info(name);
    const QString current = info.suffix().toLower();
    if (current == suffix || (suffix == u"jpg" && current == u"jpeg"))
        return name;
    const bool imageSuffix = QImageReader::supportedImageFormats().contains(current.toLatin1());
    // Only a suffix that names an image format is cut: with PNG bytes "a.gif" becomes "a.png", but
    // "report.v2" becomes "report.v2.png".
    const QString base = imageSuffix ? info.completeBaseName() : name;
    return base + u'.' + suffix;
}

}  // namespace platform
