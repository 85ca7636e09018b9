#pragma once
// What the drop history learns of a saved drop, and where this process keeps its history.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/history/DropHistory.h"
#include "app/history/HistoryWriter.h"
#include "app/saving/DropQueue.h"
#include "app/saving/HistoryPlace.h"
#include "app/saving/OriginMark.h"


// The record of a drop that has saved outcome.written: its target, its top-level paths as they
// stand now, and the address it came from (its link, else its page) when the drag gave one.
DropRecord RecordOf(const DropSnapshot& drop, const DropOutcome& outcome, const DropOrigins& origins);

// The addresses a drop came with; empty when the drag gave none.
DropOrigins OriginsOf(const DropSnapshot& drop, TMOleDragDrop& reader);

// Marks the files of each drop a queue saves with their origin, and records the drop into a
// history file while the history is kept. In the background (the basket) a thread of its own
// writes it, made with the first drop; otherwise the queue's worker appends it to the history's
// pending log before the outcome is handed over (the commands, which then end).
class DropRecorder {
public:
    DropRecorder(DropQueue& queue, std::string historyFile, bool background, DropHistory::Notice onNotice);
    ~DropRecorder();
    DropRecorder(const DropRecorder&) = delete;
    DropRecorder& operator=(const DropRecorder&) = delete;

    void SetKept(bool kept);
    // Waits until every drop saved so far is in the history.
    void Flush();

private:
    struct State;
    std::shared_ptr<State> state_;
};
