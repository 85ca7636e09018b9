#pragma once
// The second half of a drop: one worker thread saving the gathered drops one after another, in
// the order they arrived, with the same steps as ever. It can be cancelled, tells how far it
// has come, and hands each drop's outcome back to whoever queued it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/saving/DropSnapshot.h"
#include "app/saving/NewFiles.h"
#include "app/saving/SaveProgress.h"
#include "platform/winapi/MessageBox.h"

class CopyControl;

struct DropOutcome {
    bool saved = false;                    // the steps' answer: something was saved
    std::vector<std::string> written;      // every file written, in order
    std::vector<std::pair<std::string, std::string>> notSaved;  // files offered but not saved, and why
    std::vector<platform::RaisedBox> boxes;  // boxes the steps raised, to be shown now
    std::string failure;                   // what ended the drop early; empty when nothing did
    bool cancelled = false;
    TargetItem target;                     // where the drop was saved
};

class DropQueue {
public:
    // Called on the worker thread once a drop has been saved, failed or was cancelled.
    using DoneEvent = std::function<void(DropOutcome outcome)>;
    // Called on the worker thread after each chunk of a copy; tests hold a copy half-way with it.
    using ChunkEvent = std::function<void(const CopyControl& running)>;
    // Called on the worker thread for each drop that wrote files, once they stand under their
    // final names and before its outcome is handed over; reader reads the drop's data.
    using SavedEvent = std::function<void(const DropSnapshot& drop, const DropOutcome& outcome, TMOleDragDrop& reader)>;

    // Without totals a drop is not sized before it is saved: for saves whose progress nobody sees.
    explicit DropQueue(DoneEvent onDone, bool countTotals = true);
    // Cancels what runs and waits for the worker: no partial file outlives the queue.
    ~DropQueue();
    DropQueue(const DropQueue&) = delete;
    DropQueue& operator=(const DropQueue&) = delete;

    // onFileSaved runs on the worker thread for each file the drop writes. Called from one
    // thread only: the first call starts the worker.
    void Add(DropSnapshot drop, FileSavedEvent onFileSaved = {});
    // Stops the running copy between two chunks (its partial file is removed), keeps the files
    // already finished and forgets the drops waiting. Returns at once: the worker removes what
    // the forgotten drops hold.
    void Cancel();
    // Cancel, then wait until the worker is idle and has removed what the drops held.
    void CancelAndWait();
    // The same for a program that ends: what the drops staged is removed only for removalTime
    // from now; the rest is left, hidden, to the next start's sweep.
    void CancelForExit(std::chrono::milliseconds removalTime);
    // Something is being saved or waits.
    bool Busy() const;
    SaveProgress Progress() const;
    void SetChunkEvent(ChunkEvent onChunk);
    void SetSavedEvent(SavedEvent onSaved);

private:
    struct Job;
    class Control;

    void Work();
    void DiscardLocked();
    DropOutcome Save(Job& job);
    bool TakePortalFiles(Job& job, const FileNotSavedEvent& onNotSaved);
    bool BusyLocked() const;
    void SizeJob(Job& job, const std::function<bool()>& stopped);
    void SizeWaitingJobs(const Job& running);

    DoneEvent onDone_;
    const bool countTotals_;
    ChunkEvent onChunk_;
    SavedEvent onSaved_;
    // Used only on the worker; made here, on the thread that owns the queue, so its start-up
    // touches nothing shared from the worker.
    std::unique_ptr<TMOleDragDrop> reader_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Job>> waiting_;
    std::shared_ptr<Job> running_;
    // Cancelled drops, for the worker to let go of: a drop's staging folder may hold a big tree.
    std::vector<std::shared_ptr<Job>> discarded_;
    bool discarding_ = false;
    bool delivering_ = false;  // the last outcome is being handed over
    bool stopping_ = false;
    // Until when a staging folder let go of is removed; 0 for no end.
    std::atomic<std::chrono::steady_clock::rep> removeUntil_{0};
    // The batch: the drops since the queue was last idle.
    std::chrono::steady_clock::time_point batchStart_;
    int finishedFiles_ = 0;
    std::uint64_t finishedBytes_ = 0;

    std::thread worker_;
};
