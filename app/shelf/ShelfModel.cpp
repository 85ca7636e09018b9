/*
 * Presents the recorded drops as table rows of name, target and time. Reset fills four vectors
 * that run in step by row: the drops, their search texts, and caches of presence and thumbnail
 * that are filled only when data needs them. Icon and grey text follow the first file of a drop.
 * Recheck empties one row's caches, so the next look goes to the disk again.
 */
#include "app/shelf/ShelfModel.h"

#include <sys/stat.h>

#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include "app/shelf/ShelfWindow.h"
#include "platform/winapi/QtAnsi.h"

namespace {

constexpr int kThumbnail = 32;

// "/a/b.txt" gives "b.txt". Without a slash rfind gives npos, and adding 1 wraps to 0, so the
// whole text is taken.
QString Name(const std::string& path) { return platform::QStringFromAnsi(path.substr(path.rfind('/') + 1)); }

QString TargetOf(const DropRecord& drop)
{
    return platform::QStringFromAnsi(drop.target.empty() ? drop.folder : drop.target);
}

}  // namespace

ShelfModel::ShelfModel(const QPalette& palette, QIcon fileIcon, QIcon folderIcon, QObject* parent)
    : QAbstractTableModel(parent),
      grey_(palette.brush(QPalette::Disabled, QPalette::Text)),
      fileIcon_(std::move(fileIcon)),
      folderIcon_(std::move(folderIcon))
{
}

// Asks the disk once per row and keeps the answer until Recheck or Reset. lstat does not follow
// links: a link to a folder counts as There, and so does one whose target is missing.
ShelfModel::Presence ShelfModel::PresenceOf(std::size_t row) const
{
    Presence& presence = presence_[row];
    if (presence == Presence::Unknown) {
        struct stat st;
        presence = ::lstat(drops_[row].paths.front().path.c_str(), &st) != 0 ? Presence::Gone
                   : S_ISDIR(st.st_mode)                                   ? Presence::Folder
                                                                           : Presence::There;
    }
    return presence;
}

QIcon ShelfModel::IconOf(std::size_t row) const
{
    const Presence presence = PresenceOf(row);
    if (presence == Presence::Folder)
        return folderIcon_;
    if (presence == Presence::Gone)
        return fileIcon_;
    // A null icon means not tried yet. A file that cannot be read as an image stores the plain
    // file icon, so it is not opened again at each repaint.
    QIcon& thumbnail = thumbnails_[row];
    if (thumbnail.isNull()) {
        QImageReader reader(QFile::decodeName(QByteArray::fromStdString(drops_[row].paths.front().path)));
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (size.isValid()) {
            // Set before read, so that a format able to scale while decoding need not unpack the
            // full picture: 4000 by 3000 becomes 32 by 24. Smaller images are scaled up to fit as
            // well.
            reader.setScaledSize(size.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            thumbnail = image.isNull() ? fileIcon_ : QIcon(QPixmap::fromImage(image));
        } else {
            thumbnail = fileIcon_;
        }
    }
    return thumbnail;
}

void ShelfModel::Reset(std::vector<DropRecord> drops, const QDateTime& now)
{
    beginResetModel();
    drops_.clear();
    for (DropRecord& drop : drops)
        if (!drop.paths.empty())
            drops_.push_back(std::move(drop));
    haystacks_.clear();
    haystacks_.reserve(drops_.size());
    for (const DropRecord& drop : drops_) {
        QString haystack;
        for (const SavedPath& path : drop.paths)
            haystack += Name(path.path) + '\n';
        // Names, target and origin stand on lines of their own, so a search text without a line
        // break cannot match across two of them.
        haystacks_.push_back(haystack + TargetOf(drop) + '\n' + platform::QStringFromAnsi(drop.origin));
    }
    presence_.assign(drops_.size(), Presence::Unknown);
    thumbnails_.assign(drops_.size(), QIcon());
    // Time texts are made against this moment until the next Reset, not against the running clock.
    now_ = now;
    endResetModel();
}

// row must be an existing one. The four vectors lose the same index between the begin and end
// calls; if one were missed, later rows would show another drop's icon or search text.
void ShelfModel::RemoveDrop(int row)
{
    beginRemoveRows({}, row, row);
    drops_.erase(drops_.begin() + row);
    haystacks_.erase(haystacks_.begin() + row);
    presence_.erase(presence_.begin() + row);
    thumbnails_.erase(thumbnails_.begin() + row);
    endRemoveRows();
}

void ShelfModel::Recheck(int row)
{
    presence_[static_cast<std::size_t>(row)] = Presence::Unknown;
    thumbnails_[static_cast<std::size_t>(row)] = QIcon();
    // The whole row is announced, since a changed presence alters the text colour in each column
    // and not just the icon.
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

int ShelfModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(drops_.size());
}

int ShelfModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

Qt::ItemFlags ShelfModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

QVariant ShelfModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case kName:
        return ShelfWindow::tr("名称");
    case kTarget:
        return ShelfWindow::tr("目标");
    default:
        return ShelfWindow::tr("时间");
    }
}

QVariant ShelfModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const DropRecord& drop = drops_[row];
    switch (role) {
    case kHaystackRole:
        return haystacks_[row];
    case Qt::DisplayRole:
        if (index.column() == kName) {
            const QString name = Name(drop.paths.front().path);
            // A drop of three files whose first is a.png shows as "a.png +2".
            return drop.paths.size() > 1 ? name + QStringLiteral(" +%1").arg(drop.paths.size() - 1) : name;
        }
        if (index.column() == kTarget)
            return TargetOf(drop);
        return ShelfWindow::TimeText(drop.timeMs, now_);
    case Qt::DecorationRole:
        // Other columns never reach IconOf, so no image is decoded for them.
        return index.column() == kName ? QVariant(IconOf(row)) : QVariant();
    case Qt::ToolTipRole:
        return drop.origin.empty() ? QVariant() : QVariant(platform::QStringFromAnsi(drop.origin));
    case Qt::ForegroundRole:
        // Asked for each column, so the row greys as a whole; the cached presence spares a disk
        // look per cell.
        return PresenceOf(row) == Presence::Gone ? QVariant(grey_) : QVariant();
    default:
        return {};
    }
}
