#include "app/DropSummary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>

#include "platform/winapi/QtAnsi.h"

namespace fs = std::filesystem;

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("DropSummary", text); }

// Lexical only: the written paths were made from the folder, and a drop of many files must not
// cost a look at the disk for each.
fs::path AbsoluteNormal(const std::string& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    fs::path normal = (ec ? fs::path(path) : absolute).lexically_normal();
    // "/a/b/." normalises to "/a/b/": the folder is named without the final separator.
    if (normal.has_relative_path() && normal.filename().empty())
        normal = normal.parent_path();
    return normal;
}

}  // namespace

std::vector<std::string> SavedTopLevel(const std::string& folder, const std::vector<std::string>& written)
{
    const fs::path base = AbsoluteNormal(folder);
    std::vector<std::string> top;
    for (const std::string& path : written) {
        const fs::path file = AbsoluteNormal(path);
        const fs::path relative = file.lexically_relative(base);
        fs::path entry = file;
        if (!relative.empty() && *relative.begin() != ".." && *relative.begin() != ".")
            entry = base / *relative.begin();
        if (std::find(top.begin(), top.end(), entry.string()) == top.end())
            top.push_back(entry.string());
    }
    return top;
}

DropSummary SummarizeDrop(const TargetItem& target, const std::vector<std::string>& written)
{
    return {SavedTopLevel(target.Path, written), platform::QStringFromAnsi(target.Name), ShownFolder(target.Path)};
}

QString ShownFolder(const std::string& folder)
{
    const QString absolute = QFile::decodeName(QByteArray::fromStdString(AbsoluteNormal(folder).string()));
    QString home = QDir::homePath();
    if (absolute == home)
        return QStringLiteral("~");
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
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
