#include "app/history/DropHistory.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

#include "app/history/PendingDrops.h"
#include "platform/posix/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// Long enough for a hundred drops recorded at once to take their turns.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kSchemaVersion = 2;

const char kSchema[] = R"(
CREATE TABLE drops (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    time_ms INTEGER NOT NULL,
    target TEXT NOT NULL,
    folder TEXT NOT NULL,
    origin TEXT,
    source TEXT,
    undone INTEGER NOT NULL DEFAULT 0,
    hidden INTEGER NOT NULL DEFAULT 0,
    pending_key INTEGER);
CREATE UNIQUE INDEX drops_by_pending_key ON drops (pending_key);
CREATE TABLE paths (
    drop_id INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    path TEXT NOT NULL,
    size INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL,
    PRIMARY KEY (drop_id, seq)) WITHOUT ROWID;
PRAGMA user_version = 2;
)";

// The first history kept no key for drops taken in from the pending log.
const char kKeyedDrops[] = R"(
ALTER TABLE drops ADD COLUMN pending_key INTEGER;
CREATE UNIQUE INDEX drops_by_pending_key ON drops (pending_key);
PRAGMA user_version = 2;
)";

bool Damage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string LocalStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

std::string Text(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

}  // namespace

std::string SetAsideMessage(const std::string& file, const std::string& aside)
{
    return "the drop history " + file + " could not be read; it was set aside as " + aside + " and a new one started";
}

// A prepared statement, finalized with its scope; its step's failure goes to the history.
class DropHistory::Statement {
public:
    Statement(DropHistory& history, const char* sql) : history_(history)
    {
        if (!history_.Failed(sqlite3_prepare_v2(history_.db_, sql, -1, &stmt_, nullptr)))
            ok_ = true;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    explicit operator bool() const { return ok_; }

    Statement& Bind(int index, const std::string& text)
    {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindOrNull(int index, const std::string& text)
    {
        return text.empty() ? (sqlite3_bind_null(stmt_, index), *this) : Bind(index, text);
    }
    Statement& Bind(int index, std::int64_t value)
    {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    // Ready to be run again, with new values bound.
    Statement& Reset()
    {
        sqlite3_reset(stmt_);
        return *this;
    }
    // True for a row; false when done or failed (ok() tells which).
    bool Row()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            ok_ = false;
            history_.Failed(rc);
        }
        return false;
    }
    bool Done()
    {
        while (Row()) {
        }
        return ok_;
    }
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    DropHistory& history_;
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

DropHistory::DropHistory(std::string file, Notice onNotice) : file_(std::move(file)), onNotice_(std::move(onNotice)) {}

DropHistory::~DropHistory() { Close(); }

void DropHistory::Close()
{
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool DropHistory::Failed(int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return false;
    error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (Damage(rc) || Damage(db_ ? sqlite3_extended_errcode(db_) : rc))
        damaged_ = true;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        busy_ = true;
    return true;
}

bool DropHistory::Exec(const char* sql) { return !Failed(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

DropHistory::Opened DropHistory::Open(bool create)
{
    if (db_)
        return Opened::Yes;
    std::error_code ec;
    if (!create && !fs::exists(file_, ec))
        return Opened::Absent;
    if (create)
        fs::create_directories(fs::path(file_).parent_path(), ec);
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        Failed(rc);
        Close();
        return Opened::Failed;
    }
    struct stat st;
    if (::stat(file_.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // A command records one drop and ends: removing the log at every close would cost a sync each
    // time. The log stays, emptied after each write instead (Checkpoint).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int persist = 1;
    sqlite3_file_control(db_, nullptr, SQLITE_FCNTL_PERSIST_WAL, &persist);
    Statement version(*this, "PRAGMA user_version");
    int schema = 0;
    if (version && version.Row())
        schema = sqlite3_column_int(version.get(), 0);
    const bool read = version.ok() && (version.Done(), version.ok());
    // The file keeps WAL once it is set, which is before its tables are made. Nothing is synced:
    // a killed process still leaves every committed drop whole (the system holds its writes);
    // only a power cut can damage the history, which is then set aside, never the saved files.
    if (!read || !Exec("PRAGMA synchronous=OFF") ||
        (schema < kSchemaVersion && !(Exec("PRAGMA journal_mode=WAL") && CreateSchema()))) {
        Close();
        return Opened::Failed;
    }
    return Opened::Yes;
}

// The first connection to open the history rebuilds the log's index by reading the whole log, and
// counts none of it as copied into the file yet, so a command that wrote after that appends rather
// than starting the log over. The log is therefore copied and emptied after each write. Another
// writer or reader in the way is not waited for: the log is then only copied as far as it can be,
// and the next write empties it.
void DropHistory::Checkpoint()
{
    sqlite3_busy_timeout(db_, 0);
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

// Another process may have made or brought up the tables since the version was read.
bool DropHistory::CreateSchema()
{
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    Statement version(*this, "PRAGMA user_version");
    const int schema = version && version.Row() ? sqlite3_column_int(version.get(), 0) : -1;
    const bool read = version.ok() && (version.Done(), version.ok());
    if (read && (schema >= kSchemaVersion || Exec(schema == 0 ? kSchema : kKeyedDrops)) && Exec("COMMIT"))
        return true;
    Exec("ROLLBACK");
    return false;
}

void DropHistory::SetAside()
{
    Close();
    struct stat st;
    // Another process may have set it aside already and started the file now there.
    if (::stat(file_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)
        return;
    std::string aside = file_ + ".damaged-" + LocalStamp();
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec); ++n)
        aside = file_ + ".damaged-" + LocalStamp() + "-" + std::to_string(n);
    fs::rename(file_, aside, ec);
    if (ec)
        return;
    // The log goes with its file; the shared-memory index belongs to no file now.
    fs::rename(file_ + "-wal", aside + "-wal", ec);
    fs::remove(file_ + "-shm", ec);
    if (onNotice_)
        onNotice_(aside);
}

template <typename Step>
bool DropHistory::Run(bool create, Step step)
{
    // Some of SQLite's waits for another writer (a log being recovered or restarted) answer "busy"
    // at once instead of waiting: those are tried again, within the same bound as the others.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
    for (int setAside = 0;;) {
        damaged_ = busy_ = false;
        const Opened opened = Open(create);
        if (opened == Opened::Absent)
            return step(false);
        if (opened == Opened::Yes && step(true))
            return true;
        if (busy_ && !damaged_ && std::chrono::steady_clock::now() < giveUp) {
            Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(2 + jitter() % 20));
            continue;
        }
        if (!damaged_ || setAside++ > 0)
            return false;
        SetAside();
        if (!create)
            return false;  // read: what was there could not be read
    }
}

bool DropHistory::Insert(const DropRecord& record, std::int64_t key, std::int64_t& id)
{
    Statement drop(*this, "INSERT INTO drops (time_ms, target, folder, origin, source, undone, pending_key) "
                          "VALUES (?,?,?,?,?,?,?)");
    if (!drop)
        return false;
    drop.Bind(1, record.timeMs)
        .Bind(2, record.target)
        .Bind(3, record.folder)
        .BindOrNull(4, record.origin)
        .BindOrNull(5, record.source)
        .Bind(6, std::int64_t{record.undone});
    if (key != 0)
        drop.Bind(7, key);
    if (!drop.Done())
        return false;
    id = sqlite3_last_insert_rowid(db_);
    if (record.paths.empty())
        return true;
    // Made once for all the paths: a dropped folder of many files is one path, but many files
    // dropped are a path each.
    Statement path(*this, "INSERT INTO paths (drop_id, seq, path, size, mtime_ns) VALUES (?,?,?,?,?)");
    bool ok = static_cast<bool>(path);
    for (std::size_t i = 0; ok && i < record.paths.size(); ++i)
        ok = path.Reset()
                 .Bind(1, id)
                 .Bind(2, static_cast<std::int64_t>(i))
                 .Bind(3, record.paths[i].path)
                 .Bind(4, record.paths[i].size)
                 .Bind(5, record.paths[i].mtimeNs)
                 .Done();
    return ok;
}

bool DropHistory::InsertPending(const std::vector<PendingDrop>& pending, std::int64_t& id)
{
    if (pending.empty())
        return true;
    Statement known(*this, "SELECT 1 FROM drops WHERE pending_key = ?");
    for (const PendingDrop& drop : pending) {
        const bool seen = known && known.Reset().Bind(1, drop.key).Row();
        if (!known.ok() || (!seen && !Insert(drop.record, drop.key, id)))
            return false;
    }
    return true;
}

// Ids run on without gaps (a drop taken off the list is only hidden, a failed one leaves no id
// behind), so the drops older than the newest kKeptDrops are found by their id.
bool DropHistory::Prune(std::int64_t newestId)
{
    if (newestId <= kKeptDrops)
        return true;
    Statement paths(*this, "DELETE FROM paths WHERE drop_id <= ?");
    Statement drops(*this, "DELETE FROM drops WHERE id <= ?");
    return paths && paths.Bind(1, newestId - kKeptDrops).Done() && drops &&
           drops.Bind(1, newestId - kKeptDrops).Done();
}

bool DropHistory::Write(const std::vector<PendingDrop>& pending, DropRecord* record)
{
    return Run(true, [&](bool) {
        if (!Exec("BEGIN IMMEDIATE"))
            return false;
        std::int64_t id = 0;
        const bool ok = InsertPending(pending, id) && (!record || Insert(*record, 0, id)) && Prune(id);
        if (ok && Exec("COMMIT")) {
            if (record)
                record->id = id;
            Checkpoint();
            return true;
        }
        const std::string error = error_;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        error_ = error;
        return false;
    });
}

// The logs are removed only once their drops are in: a process killed before leaves them to be
// taken in again, and their keys keep them from counting twice.
bool DropHistory::TakeIn(DropRecord* record)
{
    const std::vector<std::string> logs = ClaimPendingLogs(file_);
    std::vector<PendingDrop> pending;
    for (const std::string& log : logs)
        for (PendingDrop& drop : DecodePendingDrops(platform::ReadWholeFile(log).value_or("")))
            pending.push_back(std::move(drop));
    const bool ok = (!record && pending.empty()) || Write(pending, record);
    if (ok)
        for (const std::string& log : logs)
            ::unlink(log.c_str());
    return ok;
}

bool DropHistory::Add(DropRecord& record) { return TakeIn(&record); }

bool DropHistory::TakeInPending() { return TakeIn(nullptr); }

std::optional<std::vector<DropRecord>> DropHistory::Recent(int limit) { return Read(false, limit); }

std::optional<std::optional<DropRecord>> DropHistory::LastNotUndone()
{
    auto last = Read(true, 1);
    if (!last)
        return std::nullopt;
    return last->empty() ? std::optional<DropRecord>() : std::optional<DropRecord>(last->front());
}

std::optional<std::vector<DropRecord>> DropHistory::Read(bool notUndone, int limit)
{
    // What cannot be taken in stays pending; what the history holds is read all the same.
    TakeIn(nullptr);
    std::vector<DropRecord> drops;
    const bool ok = Run(false, [&](bool present) {
        drops.clear();
        if (!present)
            return true;
        // One read transaction, so the paths belong to the drops listed.
        if (!Exec("BEGIN"))
            return false;
        Statement list(*this, notUndone ? "SELECT id, time_ms, target, folder, origin, source, undone FROM drops "
                                          "WHERE hidden = 0 AND undone = 0 ORDER BY id DESC LIMIT ?"
                                        : "SELECT id, time_ms, target, folder, origin, source, undone FROM drops "
                                          "WHERE hidden = 0 ORDER BY id DESC LIMIT ?");
        bool read = static_cast<bool>(list);
        if (read) {
            list.Bind(1, std::int64_t{limit});
            while (list.Row()) {
                sqlite3_stmt* s = list.get();
                drops.push_back(DropRecord{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), Text(s, 2),
                                           Text(s, 3), {}, Text(s, 4), Text(s, 5), sqlite3_column_int(s, 6) != 0});
            }
            read = list.ok();
        }
        if (read && !drops.empty()) {
            Statement paths(*this, "SELECT drop_id, path, size, mtime_ns FROM paths WHERE drop_id BETWEEN ? AND ? "
                                   "ORDER BY drop_id DESC, seq");
            read = static_cast<bool>(paths);
            if (read) {
                paths.Bind(1, drops.back().id).Bind(2, drops.front().id);
                // Both run newest first; paths of drops not listed are passed over.
                std::size_t at = 0;
                while (paths.Row()) {
                    const std::int64_t id = sqlite3_column_int64(paths.get(), 0);
                    while (at < drops.size() && drops[at].id > id)
                        ++at;
                    if (at < drops.size() && drops[at].id == id)
                        drops[at].paths.push_back(SavedPath{Text(paths.get(), 1), sqlite3_column_int64(paths.get(), 2),
                                                            sqlite3_column_int64(paths.get(), 3)});
                }
                read = paths.ok();
            }
        }
        const std::string error = error_;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        error_ = error;
        return read;
    });
    if (!ok)
        return std::nullopt;
    return drops;
}

bool DropHistory::MarkUndone(std::int64_t id)
{
    return Run(false, [&](bool present) {
        Statement mark(*this, "UPDATE drops SET undone = 1 WHERE id = ?");
        if (!present || !mark || !mark.Bind(1, id).Done())
            return false;
        Checkpoint();
        return true;
    });
}

bool DropHistory::Remove(std::int64_t id)
{
    return Run(false, [&](bool present) {
        Statement hide(*this, "UPDATE drops SET hidden = 1 WHERE id = ?");
        if (!present || !hide || !hide.Bind(1, id).Done())
            return false;
        Checkpoint();
        return true;
    });
}
