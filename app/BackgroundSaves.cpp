#include "app/BackgroundSaves.h"

#include <QCursor>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include "app/SaveProgressOverlay.h"

namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(500);
constexpr int kTickMs = 250;
constexpr std::uint64_t kBytesPerStep = 4 << 20;  // bytes written per step of an open total's block
constexpr auto kRemovalAtExit = std::chrono::milliseconds(300);

}  // namespace

BackgroundSaves::BackgroundSaves(QWidget* picture, DoneEvent onDone)
    : QObject(picture), onDone_(std::move(onDone)), tipped_(picture->parentWidget())
{
    overlay_ = new SaveProgressOverlay(tipped_);
    overlay_->setGeometry(picture->geometry());
    overlay_->hide();
    ticker_ = new QTimer(this);
    ticker_->setInterval(kTickMs);
    connect(ticker_, &QTimer::timeout, this, [this] { Tick(); });
    queue_ = std::make_unique<DropQueue>([this](DropOutcome outcome) {
        // The shared pointer lets the queued call carry the outcome without copying it.
        auto delivered = std::make_shared<DropOutcome>(std::move(outcome));
        QMetaObject::invokeMethod(this, [this, delivered] { Delivered(*delivered); }, Qt::QueuedConnection);
    });
}

// The queue goes first, while this object can still receive what its worker posts.
BackgroundSaves::~BackgroundSaves() { queue_.reset(); }

void BackgroundSaves::Add(DropSnapshot drop)
{
    queue_->Add(std::move(drop));
    if (!ticker_->isActive())
        ticker_->start();
}

void BackgroundSaves::Cancel() { queue_->Cancel(); }

// Exit, a close and a signal end within a second whatever waits.
void BackgroundSaves::CancelForExit() { queue_->CancelForExit(kRemovalAtExit); }

bool BackgroundSaves::Saving() const { return queue_->Busy(); }

void BackgroundSaves::SetRestingTip(const QString& tip)
{
    restingTip_ = tip;
    if (!ticker_->isActive())
        SetTip(tip);
}

void BackgroundSaves::Tick()
{
    const SaveProgress progress = queue_->Progress();
    if (!queue_->Busy()) {
        ticker_->stop();
        overlay_->hide();
        SetTip(restingTip_);
        return;
    }
    if (progress.running < kShowAfter)
        return;
    if (progress.totalOpen)
        overlay_->SetSteps(progress.bytesDone / kBytesPerStep + static_cast<std::uint64_t>(progress.filesDone));
    else
        overlay_->SetFraction(progress.Fraction());
    if (overlay_->isHidden()) {
        overlay_->raise();
        overlay_->show();
    }
    SetTip(QString::fromStdString(SaveProgressText(progress)));
}

void BackgroundSaves::Delivered(const DropOutcome& outcome)
{
    // Clears the overlay and tooltip before the handler runs instead of at the next tick.
    if (!queue_->Busy())
        Tick();
    if (onDone_)
        onDone_(outcome);
}

void BackgroundSaves::SetTip(const QString& tip)
{
    // Most ticks may bring the same text; returning early avoids touching the child widgets for
    // nothing.
    if (tipped_->toolTip() == tip)
        return;
    tipped_->setToolTip(tip);
    for (QWidget* child : tipped_->findChildren<QWidget*>())
        child->setToolTip(tip);
    // A tooltip already open follows the text.
    if (QToolTip::isVisible() && tipped_->underMouse())
        QToolTip::showText(QCursor::pos(), tip, tipped_);
}
