/*
 * Builds the summary of a finished drop and the texts made from it. Paths stay raw bytes until
 * they are shown, when the file system's decoding is used; target names come from the system code
 * page instead.
 */
#include "app/DropSummary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <filesystem>

#include "platform/winapi/QtAnsi.h"

namespace fs = std::filesystem;

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("DropSummary", text); }

}  // namespace

DropSummary SummarizeDrop(const TargetItem& target, const std::vector<std::string>& written)
{
    return {SavedTopLevel(target.Path, written), platform::QStringFromAnsi(target.Name), ShownFolder(target.Path)};
}

QString ShownFolder(const std::string& folder)
{
    const QString absolute = QFile::decodeName(QByteArray::fromStdString(AbsoluteNormal(folder)));
    QString home = QDir::homePath();
    if (absolute == home)
        return QStringLiteral("~");
    // The closing slash keeps a neighbour out: with home "/home/u", the folder "/home/u2" is not
    // shortened, while "/home/u/Notes" becomes "~/Notes".
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    // With "/" as home, every absolute path would match, so none is shortened.
    if (home != QLatin1String("/") && absolute.startsWith(home))
        return QStringLiteral("~/") + absolute.mid(home.size());
    return absolute;
}

QString SavedWhat(const DropSummary& drop)
{
    if (drop.paths.size() == 1)
        return QFile::decodeName(QByteArray::fromStdString(fs::path(drop.paths.front()).filename().string()));
    return Tr("%1 个文件").arg(drop.paths.size());
}

QString TargetTip(const TargetItem& target)
{
    return Tr("保存到 %1（%2）").arg(platform::QStringFromAnsi(target.Name), ShownFolder(target.Path));
}

QString LastDropTip(const DropSummary& drop, const QDateTime& at)
{
    return Tr("已保存 %1 到 %2（%3），%4")
        .arg(SavedWhat(drop), drop.targetName, drop.targetFolder, at.toString(QStringLiteral("HH:mm")));
}
