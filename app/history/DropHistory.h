#pragma once
// The drop history file: one transaction per write in WAL mode (a drop, with the drops pending in
// the log beside it), so a process killed at any moment leaves each drop recorded whole or not at
// all, and several baskets and readers can write at once (each waits its turn). The newest kKeptDrops drops are kept. A file that cannot be opened
// or read as a history is set aside as "<file>.damaged-<time>" and a new one is started.
// One object is used by one thread at a time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/history/DropRecord.h"
#include "app/history/PendingDrops.h"

struct sqlite3;

class DropHistory {
public:
    static constexpr int kKeptDrops = 10000;
    // Told the new name of each damaged file set aside.
    using Notice = std::function<void(const std::string& aside)>;

    explicit DropHistory(std::string file, Notice onNotice = {});
    ~DropHistory();
    DropHistory(const DropHistory&) = delete;
    DropHistory& operator=(const DropHistory&) = delete;

    const std::string& File() const { return file_; }
    // What the last failed call could not do.
    const std::string& Error() const { return error_; }

    // Records a drop, after the drops pending in the log beside it; its id is given back in
    // record.id. False when it could not be written.
    bool Add(DropRecord& record);
    // Takes in the drops pending in the log beside it; false when they could not be written.
    bool TakeInPending();
    // The newest drops first, at most limit of them, the pending ones taken in first; none when there is no history yet. Nothing
    // when the history cannot be read.
    std::optional<std::vector<DropRecord>> Recent(int limit);
    // The newest drop not yet undone; an absent one when there is none. Nothing when unreadable.
    std::optional<std::optional<DropRecord>> LastNotUndone();
    bool MarkUndone(std::int64_t id);
    // Takes a drop off the list; its files stay.
    bool Remove(std::int64_t id);

private:
    class Statement;
    enum class Opened { Yes, Absent, Failed };

    Opened Open(bool create);
    void Close();
    bool Exec(const char* sql);
    bool CreateSchema();
    bool Insert(const DropRecord& record, std::int64_t key, std::int64_t& id);
    bool InsertPending(const std::vector<PendingDrop>& pending, std::int64_t& id);
    bool Prune(std::int64_t newestId);
    // One transaction: the pending drops, then record when there is one.
    bool Write(const std::vector<PendingDrop>& pending, DropRecord* record);
    bool TakeIn(DropRecord* record);
    void Checkpoint();
    // Runs step on an open history; a damaged file is set aside once and step tried again on a new one.
    template <typename Step>
    bool Run(bool create, Step step);
    bool Failed(int rc);
    std::optional<std::vector<DropRecord>> Read(bool notUndone, int limit);
    void SetAside();

    const std::string file_;
    Notice onNotice_;
    sqlite3* db_ = nullptr;
    std::uint64_t device_ = 0, inode_ = 0;  // of the file opened, so a file set aside by another process stays
    bool damaged_ = false;
    bool busy_ = false;  // the last failure was another writer's turn
    std::string error_;
};

// The command line's words for a damaged history set aside.
std::string SetAsideMessage(const std::string& file, const std::string& aside);
