/*
 * Shows the targets in a frameless window during a drag and passes a drop on a tile to the owner
 * with its row. SetTargets only stores the list until Prepare has run; after that each change
 * rebuilds the tiles. Two single-shot timers drive the window: linger_ opens it after a drag has
 * stayed over the basket, and fold_ closes it after the drag has left basket and tiles. Entering
 * either one stops fold_, which lets the pointer cross from one to the other.
 */
#include "app/TargetTiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app/TilePlacement.h"
#include "app/WorkArea.h"
#include "platform/winapi/QtAnsi.h"

namespace {

constexpr int kTilesWidth = 200;
constexpr int kTileHeight = 48;

QString FolderName(const std::string& path)
{
    // The path is made absolute and cleaned first, so a trailing slash does not leave an empty
    // name: "/data/in/" gives "in". The root has no name and is shown as "/".
    const QString folder = QDir::cleanPath(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath());
    const QString name = QFileInfo(folder).fileName();
    return name.isEmpty() ? folder : name;
}

QWidget* MakeTile(QWidget* parent, const TargetItem& target, bool current)
{
    auto* tile = new QFrame(parent);
    tile->setFrameShape(QFrame::StyledPanel);
    tile->setAutoFillBackground(true);
    tile->setBackgroundRole(current ? QPalette::Highlight : QPalette::Button);
    tile->setForegroundRole(current ? QPalette::HighlightedText : QPalette::ButtonText);
    tile->setProperty("current", current);
    auto* name = new QLabel(platform::QStringFromAnsi(target.Name), tile);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* folder = new QLabel(FolderName(target.Path), tile);
    for (QLabel* label : {name, folder}) {
        label->setForegroundRole(tile->foregroundRole());
        // Plain text keeps Qt from reading a name such as "<b>" as markup.
        label->setTextFormat(Qt::PlainText);
    }
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    layout->addWidget(name);
    layout->addWidget(folder);
    tile->setMinimumHeight(TargetTiles::kMinTileHeight);
    return tile;
}

}  // namespace

TargetTiles::TargetTiles(QWidget* basket, DropEvent onDrop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint),
      basket_(basket), onDrop_(std::move(onDrop))
{
    setWindowTitle(tr("选择目标"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    linger_.setSingleShot(true);
    linger_.setInterval(kLingerMs);
    connect(&linger_, &QTimer::timeout, this, [this] { Unfold(); });
    fold_.setSingleShot(true);
    fold_.setInterval(kFoldMs);
    connect(&fold_, &QTimer::timeout, this, [this] { Fold(); });
}

TargetTiles::~TargetTiles() = default;

void TargetTiles::SetTargets(const std::vector<TargetItem>& targets, int current)
{
    // The same targets keep their tiles, and with them a drop onto one whose data is still coming.
    const auto same = [](const TargetItem& a, const TargetItem& b) {
        return a.Name == b.Name && a.Path == b.Path && a.Type == b.Type && a.Info == b.Info;
    };
    // The four-iterator std::equal also compares the lengths. A change of current alone rebuilds
    // too, since a tile's colours are set when it is made.
    if (current == current_ && std::equal(targets.begin(), targets.end(), targets_.begin(), targets_.end(), same))
        return;
    targets_ = targets;
    current_ = current;
    if (prepared_)
        BuildTiles();
}

void TargetTiles::Prepare()
{
    if (prepared_)
        return;
    prepared_ = true;
    // The window exists from here on; only its showing waits for a drag.
    winId();
    BuildTiles();
}

void TargetTiles::BuildTiles()
{
    // Each drop target goes before the widget it was attached to.
    for (const TileParts& tile : tiles_) {
        delete tile.target;
        delete tile.widget;
    }
    tiles_.clear();
    for (std::size_t row = 0; row < targets_.size(); ++row) {
        QWidget* widget = MakeTile(this, targets_[row], static_cast<int>(row) == current_);
        layout()->addWidget(widget);
        auto* target = new TMOleDragDrop(this);
        target->SetDropControl(widget);
        target->Loaded();
        target->SetOnDragEnter([this](TObject*, IDataObject*, DWORD, POINTL, DWORD* effect, FORMATETC&, TMDropTypes types) {
            // What the basket itself would take.
            *effect = types.Empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
            // Coming from the basket or another tile, the drag has already started this timer;
            // left running, it would hide the window under the pointer after 400 ms.
            fold_.stop();
        });
        target->SetOnDragLeave([this](TObject*) { fold_.start(); });
        // row is captured by value and stays right because any change to the list replaces all
        // tiles.
        target->SetOnSimpleDrop([this, row](TObject*, IDataObject* data, DWORD keys, POINTL, DWORD* effect, TMDropTypes types) {
            // Folded before the callback, so the tiles are gone while the owner handles the drop.
            Fold();
            onDrop_(static_cast<int>(row), data, keys, effect, types);
        });
        tiles_.push_back({widget, target});
    }
}

void TargetTiles::BasketEntered()
{
    fold_.stop();
    // One target is the basket itself: nothing to choose from.
    if (tiles_.size() > 1 && isHidden())
        linger_.start();
}

void TargetTiles::BasketLeft()
{
    // A drag that leaves within 500 ms never opens the tiles.
    linger_.stop();
    if (isVisible())
        fold_.start();
}

void TargetTiles::DragEnded()
{
    Fold();
}

void TargetTiles::Unfold()
{
    const QRect basket = basket_->frameGeometry();
    const TRect area = VisibleRectAt(basket, OffScreen::Nearest);
    // Placed anew at each unfolding, as the basket may have moved. Five tiles get 48 pixels each,
    // or 44 when the area is only 220 high.
    setGeometry(TilesGeometry(area, basket, TileCount(), kTilesWidth, kTileHeight, kMinTileHeight));
    show();
    raise();
}

void TargetTiles::Fold()
{
    linger_.stop();
    fold_.stop();
    hide();
}
