#include "platform/posix/DraggedPictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <mutex>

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

// How many hold each picture file; drops are saved on another thread than the drag's.
std::mutex holdersMutex;
QHash<QString, int> holders;

}  // namespace

QString WriteDraggedPicture(const QString& name, const QByteArray& bytes)
{
    static std::atomic<int> folders = 0;
    QTemporaryDir& root = PrivateFolder();
    if (!root.isValid())
        return {};
    const QString subfolder = QString::number(++folders);
    if (!QDir(root.path()).mkdir(subfolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    QFile file(root.filePath(subfolder + u'/' + name));
    // The private folder keeps others out; the file itself gets the mode any new file gets
    // under the umask, since a drop copies the mode along with the picture.
    constexpr QFile::Permissions newFileMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, newFileMode))
        return {};
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return {};
    }
    const std::lock_guard lock(holdersMutex);
    holders.insert(file.fileName(), 1);
    return file.fileName();
}

bool HoldDraggedPicture(const QString& path)
{
    const std::lock_guard lock(holdersMutex);
    const auto held = holders.find(path);
    if (held == holders.end())
        return false;
    ++*held;
    return true;
}

void RemoveDraggedPicture(const QString& path)
{
    {
        const std::lock_guard lock(holdersMutex);
        const auto held = holders.find(path);
        if (held != holders.end() && --*held > 0)
            return;
        holders.remove(path);
    }
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (QFileInfo(folder).absolutePath() != QFileInfo(PrivateFolder().path()).absoluteFilePath())
        return;
    QFile::remove(path);
    QDir(folder).rmdir(folder);
}

}  // namespace platform
