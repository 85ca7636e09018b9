/*
 * Callers queue records under mutex_, and one worker thread writes them to history_ in the order
 * they came. The one condition variable serves both directions: new work or stopping wakes the
 * worker, and a finished write wakes Flush.
 */
#include "app/history/HistoryWriter.h"

HistoryWriter::HistoryWriter(std::string file, DropHistory::Notice onNotice)
    : history_(std::move(file), std::move(onNotice)), worker_([this] { Work(); })
{
}

HistoryWriter::~HistoryWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void HistoryWriter::Add(DropRecord record)
{
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(record));
    }
    changed_.notify_all();
}

void HistoryWriter::Flush()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void HistoryWriter::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Stopping ends the loop only once the queue is empty, so the destructor's join waits for
        // the remaining records.
        if (waiting_.empty())
            return;
        DropRecord record = std::move(waiting_.front());
        waiting_.pop_front();
        // Covers the time when the record has left the queue but is not yet written; without it
        // Flush would return early.
        writing_ = true;
        // Add can go on queueing while the history is being written.
        lock.unlock();
        // A drop the history cannot take is lost to the history only; the files stand.
        history_.Add(record);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}
