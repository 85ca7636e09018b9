#pragma once
// The targets unfolded as tiles while a drag lingers over the basket: one window beside it, a
// tile per target from top to bottom, each a drop target of its own. Dropping on a tile saves
// into that target for that drop only. The window is made once, as soon as the basket is on
// screen, so that drag sources that list windows at the start of a drag can find it; it is only
// shown when a drag lingers.
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "Common/MOleDragDrop.h"
#include "settings/TargetItem.h"

class QLabel;

class TargetTiles : public QWidget {
    Q_OBJECT
public:
    // A drop on the tile of targets' row.
    using DropEvent = std::function<void(int row, IDataObject* data, DWORD keys, DWORD* effect, TMDropTypes types)>;

    TargetTiles(QWidget* basket, DropEvent onDrop);
    ~TargetTiles() override;

    // Targets set before Prepare are kept and get their tiles then.
    void SetTargets(const std::vector<TargetItem>& targets, int current);
    // Makes the window and the tiles; until then nothing costs the basket's start.
    void Prepare();
    bool Prepared() const { return prepared_; }

    // What the drag does over the basket.
    void BasketEntered();
    void BasketLeft();
    // The drag ended on the basket or a tile.
    void DragEnded();

    int TileCount() const { return static_cast<int>(tiles_.size()); }
    QWidget* Tile(int row) const { return tiles_.at(static_cast<std::size_t>(row)).widget; }
    TMOleDragDrop* TileTarget(int row) const { return tiles_.at(static_cast<std::size_t>(row)).target; }
    const QTimer& LingerTimer() const { return linger_; }
    const QTimer& FoldTimer() const { return fold_; }

    static constexpr int kLingerMs = 500;
    static constexpr int kFoldMs = 400;
    static constexpr int kMinTileHeight = 40;

private:
    struct TileParts {
        QWidget* widget;
        TMOleDragDrop* target;
    };

    void BuildTiles();
    void Unfold();
    void Fold();

    QWidget* basket_;
    DropEvent onDrop_;
    std::vector<TileParts> tiles_;
    std::vector<TargetItem> targets_;  // as the tiles show them
    int current_ = -1;
    bool prepared_ = false;
    QTimer linger_;
    QTimer fold_;
};
