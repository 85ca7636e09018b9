#include "app/saving/DropRecording.h"

#include <algorithm>
#include <atomic>

#include "app/saving/SavedPaths.h"

namespace {

std::string FirstLine(std::string text)
{
    text.resize(std::min(text.find_first_of(std::string("\r\n\0", 3)), text.size()));
    return text;
}

// The SourceURL line of an HTML clipboard block's header, which ends where the markup starts.
std::string SourceUrlOf(std::string_view block)
{
    const std::string_view header = block.substr(0, std::min(block.find('<'), block.size()));
    constexpr std::string_view key = "SourceURL:";
    for (std::size_t at = 0; at < header.size();) {
        const std::size_t end = std::min(header.find_first_of("\r\n", at), header.size());
        const std::string_view line = header.substr(at, end - at);
        if (line.substr(0, key.size()) == key)
            return std::string(line.substr(key.size()));
        at = end + 1;
    }
    return {};
}

}  // namespace

DropOrigins OriginsOf(const DropSnapshot& drop, TMOleDragDrop& reader)
{
    DropOrigins origins;
    IDataObject* data = drop.data.get();
    if (!data)
        return origins;
    if (drop.types.Contains(dtURL)) {
        reader.GetDropData(data, dtURL, origins.link);
        origins.link = FirstLine(origins.link);
    }
    if (drop.types.Contains(dtHTML))
        reader.ReadDropBytes(data, dtHTML, [&origins](std::string_view block) { origins.page = FirstLine(SourceUrlOf(block)); });
    return origins;
}

DropRecord RecordOf(const DropSnapshot& drop, const DropOutcome& outcome, const DropOrigins& origins)
{
    return RecordOfSaved(drop.target, outcome.written, origins.link.empty() ? origins.page : origins.link, drop.source);
}

// Lives as long as the queue's event holds it, which may be longer than the recorder.
struct DropRecorder::State {
    State(std::string historyFile, bool inBackground) : file(std::move(historyFile)), background(inBackground) {}

    const std::string file;
    const bool background;
    std::atomic<bool> kept{true};
    std::mutex noticeMutex;
    DropHistory::Notice onNotice;  // cleared when the recorder goes
    std::mutex mutex;
    std::unique_ptr<HistoryWriter> writer;

    void Tell(const std::string& aside)
    {
        std::lock_guard lock(noticeMutex);
        if (onNotice)
            onNotice(aside);
    }

    void Record(DropRecord record)
    {
        std::lock_guard lock(mutex);
        if (background) {
            if (!writer)
                writer = std::make_unique<HistoryWriter>(file, [this](const std::string& aside) { Tell(aside); });
            writer->Add(std::move(record));
            return;
        }
        if (AppendPendingDrop(file, record) == Appended::LogFull)
            DropHistory(file, [this](const std::string& aside) { Tell(aside); }).TakeInPending();
    }
};

DropRecorder::DropRecorder(DropQueue& queue, std::string historyFile, bool background, DropHistory::Notice onNotice)
    : state_(std::make_shared<State>(std::move(historyFile), background))
{
    state_->onNotice = std::move(onNotice);
    queue.SetSavedEvent([state = state_](const DropSnapshot& drop, const DropOutcome& outcome, TMOleDragDrop& reader) {
        const DropOrigins origins = OriginsOf(drop, reader);
        MarkOrigins(outcome.written, origins, drop.heldPictures != nullptr);
        if (state->kept)
            state->Record(RecordOf(drop, outcome, origins));
    });
}

// The queue may be gone already (the basket's goes first); drops it still saves are recorded,
// and told to nobody.
DropRecorder::~DropRecorder()
{
    std::lock_guard lock(state_->noticeMutex);
    state_->onNotice = nullptr;
}

void DropRecorder::SetKept(bool kept) { state_->kept = kept; }

void DropRecorder::Flush()
{
    // Waited for without the lock, so a drop being recorded meanwhile does not wait. The writer,
    // once made, lives as long as the state.
    HistoryWriter* writer = nullptr;
    {
        std::lock_guard lock(state_->mutex);
        writer = state_->writer.get();
    }
    if (writer)
        writer->Flush();
}
