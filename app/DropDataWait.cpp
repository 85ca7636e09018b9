/*
 * Registers callbacks with the platform's off-thread drop reader and turns its events into what
 * the user sees. For each drop the reader asks which formats to fetch, and the answer depends on
 * the widget hit, the Shift key and the targets set. A waiting source then borrows the save
 * overlay and the panel's tooltip, while the ticker keeps the bar moving. The end of the wait
 * gives both back, unless a save still needs the overlay.
 */
#include "app/DropDataWait.h"

#include "app/BackgroundSaves.h"
#include "app/BasketU.h"
#include "app/BevelPanel.h"
#include "app/SaveProgressOverlay.h"
#include "app/TargetTiles.h"
#include "app/gathering/GatherDrop.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"
#include "platform/x11/DeferredDrop.h"
#include "settings/BasketSettings.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kTickMs = 250;

QString ProgramName(const std::string& program)
{
    return program.empty() ? DropDataWait::tr("拖放来源程序") : QString::fromStdString(program);
}

// Keeps the order of first appearance and skips repeats: {1, 2} with {2, 3} added gives {1, 2, 3}.
void AddFormats(std::vector<CLIPFORMAT>& formats, const std::vector<CLIPFORMAT>& more)
{
    for (const CLIPFORMAT format : more)
        if (std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
}

}  // namespace

DropDataWait::DropDataWait(TBasketDlg* basket) : QObject(basket), basket_(basket), ticker_(new QTimer(this))
{
    ticker_->setInterval(kTickMs);
    // The bar's block moves while the source is waited for, as it does while a save works.
    connect(ticker_, &QTimer::timeout, this, [this] { basket_->Saves->Overlay()->SetSteps(++steps_); });

    platform::DropFormatsNeeded needed = [this](QWidget* widget, IDataObject*, DWORD keyState) {
        TBasketDlg* b = basket_;
        const auto& targets = Settings().Targets;
        std::vector<CLIPFORMAT> formats;
        // The drop has begun: the tiles fold as at a drop Qt hands over.
        b->Tiles->DragEnded();
        // The tile's own target decides, not the checked one. The second test keeps the index
        // inside the settings' list; a tile beyond its end is treated like a drop on the basket.
        for (int row = 0; row < b->Tiles->TileCount(); ++row)
            if (widget == b->Tiles->Tile(row) && row < static_cast<int>(targets.size()))
                return FormatsToGather(b->Tiles->TileTarget(row)->DropTypes(), targets[static_cast<std::size_t>(row)]);
        const TMDropTypes types = b->modd->DropTypes();
        // Shift asks for the target after the data has come: any of them may take it.
        if ((keyState & MK_SHIFT) && !targets.empty()) {
            // The union over the targets, so whichever one is picked later finds its formats
            // already read.
            for (const TargetItem& target : targets)
                AddFormats(formats, FormatsToGather(types, target));
            return formats;
        }
        const int row = b->CheckedTargetRow();
        // With no target checked the list stays empty, so no format is asked for.
        return row < 0 ? formats : FormatsToGather(types, targets[static_cast<std::size_t>(row)]);
    };
    platform::DropWaitEvents events;
    events.waiting = [this](const std::string& program) { Waiting(program); };
    events.ended = [this] { Ended(); };
    events.timedOut = [this](const std::string& program) {
        MessageBoxA(basket_, platform::AnsiFromQString(TimedOutText(program)).c_str(),
                    platform::AnsiFromQString(tr("错误")).c_str(), MB_OK | MB_ICONERROR);
    };
    // Tests wait less than the half minute a user is given.
    if (const int limit = qEnvironmentVariableIntValue("DROPBASKET_DROP_WAIT_MS"); limit > 0)
        platform::SetDropReadLimit(std::chrono::milliseconds(limit));
    platform::ReadDropsOffThread(std::move(needed), std::move(events));
}

QString DropDataWait::WaitingText(const std::string& program)
{
    return tr("正在等待 %1 提供数据…").arg(ProgramName(program));
}

QString DropDataWait::TimedOutText(const std::string& program)
{
    // Whole seconds, rounded down: a limit of 1500 ms reads as 1.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(platform::DropReadLimit()).count();
    return tr("%1 在 %2 秒内没有提供拖放的数据，未能保存。").arg(ProgramName(program)).arg(seconds);
}

void DropDataWait::Waiting(const std::string& program)
{
    SaveProgressOverlay* overlay = basket_->Saves->Overlay();
    // The count is never reset, so the block goes on from where the last wait left it.
    overlay->SetSteps(steps_);
    overlay->raise();
    overlay->show();
    ticker_->start();
    // Only the first call of a wait stores the tooltip; a second one would otherwise store the
    // waiting text as the one to restore.
    if (!restingTip_)
        restingTip_ = basket_->Panel1->toolTip();
    SetTip(WaitingText(program));
}

void DropDataWait::Ended()
{
    ticker_->stop();
    // The overlay is shared with the saves, so a running save keeps it on screen.
    if (!basket_->Saves->Saving())
        basket_->Saves->Overlay()->hide();
    // Empty when the drop ended without a wait being reported; the tooltip was then not touched.
    if (restingTip_)
        SetTip(*restingTip_);
    restingTip_.reset();
}

void DropDataWait::SetTip(const QString& tip)
{
    basket_->Panel1->setToolTip(tip);
    // The search goes down through all levels, so the widgets inside the panel show the same text
    // as the panel.
    for (QWidget* child : basket_->Panel1->findChildren<QWidget*>())
        child->setToolTip(tip);
}
