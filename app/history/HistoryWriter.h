#pragma once
// Records drops into a history on a thread of its own, so neither the window nor the saving
// worker waits for the file (another basket may be holding it).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/history/DropHistory.h"

class HistoryWriter {
public:
    // onNotice runs on the writer's thread.
    HistoryWriter(std::string file, DropHistory::Notice onNotice);
    // Records what was handed over before it returns.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    void Add(DropRecord record);
    // Waits until every drop handed over has been recorded or given up.
    void Flush();

private:
    void Work();

    DropHistory history_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<DropRecord> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
