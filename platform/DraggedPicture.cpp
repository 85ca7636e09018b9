/*
 * Keeps dragged pictures as private temporary files and gives them names that suit their content.
 * All files lie under one folder for the whole program, each in a numbered subfolder, so equal
 * names do not collide. RemoveDraggedPicture takes away a file with its subfolder.
 * NameWithPictureSuffix looks at the bytes and touches no file.
 */
#include "platform/DraggedPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdlib>

namespace platform {

namespace {

// Created on first use with mode 0700; removed at program end, also when the program ends
// through EndProcess, which runs no destructors.
QTemporaryDir& PrivateFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/dropbasket-XXXXXX"));
    static const bool removedAtQuickExit = std::at_quick_exit([] { PrivateFolder().remove(); }) == 0;
    (void)removedAtQuickExit;
    return folder;
}

// Goes by the content, not by a name; empty when no image reader knows the data.
QString DetectedSuffix(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader(&buffer).format();
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}

}  // namespace

QString WriteDraggedPicture(const QString& name, const QByteArray& bytes)
{
    static int folders = 0;
    QTemporaryDir& root = PrivateFolder();
    if (!root.isValid())
        return {};
    const QString subfolder = QString::number(++folders);
    if (!QDir(root.path()).mkdir(subfolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    QFile file(root.filePath(subfolder + u'/' + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return {};
    // flush brings out write errors still held in the buffer; a file written in part is deleted.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return {};
    }
    return file.fileName();
}

void RemoveDraggedPicture(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    // The file must lie exactly two levels down, as root/3/cat.png does; other paths are left
    // alone.
    if (QFileInfo(folder).absolutePath() != QFileInfo(PrivateFolder().path()).absoluteFilePath())
        return;
    QFile::remove(path);
    QDir(folder).rmdir(folder);
}

QString NameWithPictureSuffix(const QString& name, const QByteArray& bytes)
{
    const QString suffix = DetectedSuffix(bytes);
    if (suffix.isEmpty())
        return name;
    const QFileInfo info(name);
    const QString current = info.suffix().toLower();
    if (current == suffix || (suffix == u"jpg" && current == u"jpeg"))
        return name;
    // Only a suffix naming an image format is replaced: PNG bytes turn "photo.bmp" into
    // "photo.png", but "v1.2" into "v1.2.png".
    const bool imageSuffix = QImageReader::supportedImageFormats().contains(current.toLatin1());
    const QString base = imageSuffix ? info.completeBaseName() : name;
    return base + u'.' + suffix;
}

}  // namespace platform
