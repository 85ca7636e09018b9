#include "app/shelf/FilesMime.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace {

// A single text file this large is offered by its paths only: a drag holds its data in memory.
constexpr qint64 kLargestText = qint64{16} << 20;

QByteArray Uri(const std::string& path)
{
    // Every byte outside the unreserved set is escaped, so names that are not UTF-8 survive.
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
}

QByteArray Paths(const std::vector<std::string>& paths)
{
    QByteArray text;
    for (std::size_t i = 0; i < paths.size(); ++i)
        text += (i ? "\n" : "") + QByteArray::fromStdString(paths[i]);
    return text;
}

}  // namespace

QByteArray UriList(const std::vector<std::string>& paths)
{
    QByteArray list;
    for (const std::string& path : paths)
        list += Uri(path) + "\r\n";
    return list;
}

QByteArray PlainText(const std::vector<std::string>& paths)
{
    if (paths.size() == 1 && paths.front().ends_with(".txt")) {
        QFile file(QFile::decodeName(QByteArray::fromStdString(paths.front())));
        if (file.size() <= kLargestText && file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return Paths(paths);
}

QMimeData* DragMimeData(const std::vector<std::string>& paths)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), UriList(paths));
    data->setData(QStringLiteral("text/plain"), PlainText(paths));
    return data;
}

QMimeData* ClipboardMimeData(const std::vector<std::string>& paths)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), UriList(paths));
    QByteArray copied = "copy";
    for (const std::string& path : paths)
        copied += "\n" + Uri(path);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    data->setData(QStringLiteral("text/plain"), Paths(paths));
    return data;
}
