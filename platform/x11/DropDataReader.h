#pragma once
// Reads a drop's data from the drag's source on a thread and an X connection of its own, so the
// window's thread never waits for a source: each asked-for type of XdndSelection is converted at
// the drop's time to a window of the reader's own, in one piece or in pieces (INCR).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace platform {

struct DropDataRequest {
    std::string display;       // as DISPLAY names it
    std::uint32_t source = 0;  // the drag window, whose XdndTypeList names the types it offers
    std::uint32_t time = 0;    // the drop's timestamp
    // The types as the drag's data names them (Qt's names: "text/plain" stands for UTF8_STRING,
    // STRING or TEXT, "text/uri-list" also for text/x-moz-url); each is read from the first
    // matching type the source offers.
    QStringList types;
    // The types the source offered in its XdndEnter; when it offered more than three, they are
    // read from its XdndTypeList.
    std::vector<std::uint32_t> offered;
    bool moreOffered = false;
    std::chrono::milliseconds limit{30000};
};

struct DropData {
    enum class End { Read, TimedOut, Cancelled, Failed };
    End end = End::Failed;
    // Each type asked for, under its asked-for name; empty when the source gave nothing for it.
    std::map<QString, QByteArray> bytes;
};

class DropDataReader {
public:
    // Starts at once; done runs on the reader's thread when the read has ended, the time limit is
    // up or it was cancelled.
    DropDataReader(DropDataRequest request, std::function<void(DropData)> done);
    // Cancels and waits for the thread.
    ~DropDataReader();
    DropDataReader(const DropDataReader&) = delete;
    DropDataReader& operator=(const DropDataReader&) = delete;

    void Cancel() { cancelled_ = true; }

private:
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

// What Qt's drag data gives for one of its names, from the bytes of the type they came as.
QByteArray AsDragDataGives(const QString& type, const std::string& cameAs, QByteArray bytes);

}  // namespace platform
