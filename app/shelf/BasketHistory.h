#pragma once
// The basket's drop history: each drop the basket saves is recorded on a thread of its own, a
// damaged history set aside is told in a box, and the last drop can be undone. The history is
// read only when something asks for it.
#include <QObject>

#include <QPoint>

#include <memory>
#include <optional>
#include <vector>

#include "app/saving/DropRecording.h"

class QWidget;
class ShelfWindow;

class BasketHistory : public QObject {
    Q_OBJECT
public:
    BasketHistory(QWidget* basket, DropQueue& queue);

    void SetKept(bool kept);
    // The shelf window, beside the basket; made on first use.
    void ShowShelf();
    ShelfWindow* Shelf() const { return shelf_; }
    // Puts the last drop's files on the clipboard as a file manager copies them.
    void CopyLastDrop();
    // Ctrl + a left-button drag on picture drags the last drop's files out (a plain drag still
    // moves the basket), and dropTarget refuses drags this program started, so nothing dragged
    // out of the basket or the shelf is saved again. Called once the basket takes drops.
    void WatchDrags(QWidget* picture, QWidget* dropTarget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // Undoes the newest drop not yet undone and tells what stayed; each call goes one drop further back.
    void UndoLastDrop();
    const std::string& File() const { return file_; }

private:
    void TellSetAside(const std::string& aside);
    std::vector<std::string> LastDropPaths();
    void Tell(const QString& text, unsigned icon);

    QWidget* basket_;
    const std::string file_;
    DropRecorder recorder_;
    bool kept_ = true;
    std::unique_ptr<DropHistory> reader_;  // made on first use
    ShelfWindow* shelf_ = nullptr;
    QWidget* picture_ = nullptr;
    QWidget* dropTarget_ = nullptr;
    std::optional<QPoint> dragOutFrom_;  // where a Ctrl + left press went down on the picture
};
