#pragma once
// Holds a worker's copy between two chunks, as a slow source would, until the test lets it on.
// A cancelled copy is never held, so cancelling code can wait for the worker.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/saving/DropQueue.h"

class CopyGate {
public:
    // The chunk event to give DropQueue::SetChunkEvent.
    DropQueue::ChunkEvent Event();

    // Waits until count chunks in all have reached the gate; false on timeout.
    bool WaitForChunks(int count, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Lets that many held chunks go on.
    void Pass(int chunks = 1);
    // Lets every chunk go on from now.
    void Open();

private:
    void Hold(const CopyControl& running);

    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    int passes_ = 0;
    bool open_ = false;
};
