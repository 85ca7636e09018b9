#pragma once
// Drops recorded without opening the history: a command that saves one drop and ends appends its
// record to a log beside the history in a single write, and the history's next reader or writer
// takes the log in. Opening the database would cost a short command more than the drop itself.
//
// Each record is one line, led by a line break so a record torn by a kill never spoils the next,
// and ended by a mark a torn one lacks. Each carries a random key: a log taken in by a process
// killed before it removed the log is taken in again, and the keys keep its drops from counting
// twice. A taker first renames the log, so appends go on into a new one; an appender that finds
// its log renamed under it appends again, and the key answers for the copy.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/history/DropRecord.h"

struct PendingDrop {
    std::int64_t key = 0;  // positive
    DropRecord record;
};

// The log of drops waiting to be taken into historyFile.
std::string PendingLogName(const std::string& historyFile);

std::string EncodePendingDrop(const PendingDrop& drop);
// The whole records of a log, in the order they were appended; torn or unreadable lines are passed over.
std::vector<PendingDrop> DecodePendingDrops(std::string_view log);

// Past this size the log is taken in by the command that appended to it, so a history only
// commands write to does not grow without end.
constexpr std::uintmax_t kFullPendingLog = 1 << 20;

enum class Appended { No, Yes, LogFull };
// Appends record to historyFile's log with a new key. No when it could not be written whole;
// LogFull when it was, and the log has grown past kFullPendingLog.
Appended AppendPendingDrop(const std::string& historyFile, const DropRecord& record);

// The logs that wait to be taken in, oldest first: the live log, renamed so appends go on
// elsewhere, and any left by a taker that did not end its work.
std::vector<std::string> ClaimPendingLogs(const std::string& historyFile);
