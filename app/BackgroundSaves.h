#pragma once
// The basket's side of background saving: queues gathered drops, shows their progress over the
// picture and in the tooltip once a save has run for half a second, and delivers each drop's
// outcome on the user-interface thread.
#include <QObject>

#include <functional>
#include <memory>

#include "app/saving/DropQueue.h"

class QTimer;
class QWidget;
class SaveProgressOverlay;

class BackgroundSaves : public QObject {
    Q_OBJECT
public:
    using DoneEvent = std::function<void(const DropOutcome& outcome)>;

    // The overlay covers picture's place on its parent; the tooltip goes on the picture's parent
    // and its children. onDone runs on the user-interface thread.
    BackgroundSaves(QWidget* picture, DoneEvent onDone);
    ~BackgroundSaves() override;

    void Add(DropSnapshot drop);
    // See DropQueue.
    void Cancel();
    // For the program's end: see DropQueue::CancelForExit.
    void CancelForExit();
    bool Saving() const;
    // The tooltip while nothing is being saved.
    void SetRestingTip(const QString& tip);

    DropQueue& Queue() { return *queue_; }
    SaveProgressOverlay* Overlay() const { return overlay_; }

private:
    void Tick();
    void Delivered(const DropOutcome& outcome);
    void SetTip(const QString& tip);

    DoneEvent onDone_;
    QWidget* tipped_;
    QString restingTip_;
    SaveProgressOverlay* overlay_;
    QTimer* ticker_;
    std::unique_ptr<DropQueue> queue_;
};
