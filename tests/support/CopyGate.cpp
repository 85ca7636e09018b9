/*
 * Blocks the worker inside its chunk event until a pass, the opened gate or a cancel lets it go.
 * Worker and test share the counters under one mutex, and arrivals, passes and opening wake the
 * waiters through one condition variable.
 */
#include "support/CopyGate.h"

#include "app/saving/CopyControl.h"

DropQueue::ChunkEvent CopyGate::Event()
{
    // The event keeps a pointer to the gate, so the gate must outlive the copies that call it.
    return [this](const CopyControl& running) { Hold(running); };
}

void CopyGate::Hold(const CopyControl& running)
{
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    // Polls the cancel flag: it is set from other threads without telling the gate.
    while (!open_ && passes_ == 0 && !running.Cancelled())
        changed_.wait_for(lock, std::chrono::milliseconds(5));
    // Passes add up and are used one per chunk: after Pass(2) two chunks go on and the third
    // waits. An open gate uses none.
    if (!open_ && passes_ > 0)
        --passes_;
}

bool CopyGate::WaitForChunks(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return arrived_ >= count; });
}

void CopyGate::Pass(int chunks)
{
    std::lock_guard lock(mutex_);
    passes_ += chunks;
    changed_.notify_all();
}

void CopyGate::Open()
{
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}
