// The log of drops the commands record without opening the history: records read back as written,
// a record torn at any byte never costs another, and a log being taken in leaves appends to a new one.
#include "app/history/PendingDrops.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace fs = std::filesystem;

static bool operator==(const SavedPath& a, const SavedPath& b)
{
    return a.path == b.path && a.size == b.size && a.mtimeNs == b.mtimeNs;
}

namespace {

void ExpectSame(const PendingDrop& got, const PendingDrop& want)
{
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.record.timeMs, want.record.timeMs);
    EXPECT_EQ(got.record.target, want.record.target);
    EXPECT_EQ(got.record.folder, want.record.folder);
    EXPECT_EQ(got.record.origin, want.record.origin);
    EXPECT_EQ(got.record.source, want.record.source);
    EXPECT_EQ(got.record.undone, want.record.undone);
    EXPECT_EQ(got.record.paths, want.record.paths);
}

struct RecordCase {
    const char* name;
    PendingDrop drop;
};

class PendingRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PendingRecord, ReadsBackAsWritten)
{
    const std::vector<PendingDrop> read = DecodePendingDrops(EncodePendingDrop(GetParam().drop));
    ASSERT_EQ(read.size(), 1u);
    ExpectSame(read.front(), GetParam().drop);
}

// Names may hold any byte a file name can, and a target's or program's name more.
INSTANTIATE_TEST_SUITE_P(Cases, PendingRecord,
    ::testing::Values(
        RecordCase{"a_text_drop", {1, {0, 1'700'000'000'123, "Notes", "/home/u/notes", {{"/home/u/notes/hi.txt", 2, 5}}, "", "", false}}},
        RecordCase{"tabs_line_breaks_and_backslashes",
                   {9, {0, 1, "a\tb", "/f\\n\\", {{"/f/line\none.txt", 1, 2}, {"/f/\t\\t.txt", 3, 4}}, "x\\ty", "p\nq", false}}},
        RecordCase{"chinese_and_a_nul",
                   {INT64_MAX, {0, 0, "\xE4\xB8\xAD\xE6\x96\x87", "/f", {{std::string("/f/a\0b", 6), 0, 0}}, "", "", true}}},
        RecordCase{"a_link_with_its_origin_and_program",
                   {77, {0, -5, "Links", "/l", {{"/l/example.org.url", 50, -1}}, "https://example.org/?q=a&b=\"c\"", "Firefox", false}}},
        RecordCase{"no_paths", {3, {0, 2, "", "/given", {}, "", "", false}}},
        RecordCase{"fields_that_read_like_the_marks",
                   {4, {0, 3, "end", "drop", {{"end", 1, 1}, {"drop", 2, 2}}, "end", "drop", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Cut at any byte, as a kill during its write can leave it, a record is passed over and the
// records appended after it are read.
TEST(PendingLog, ARecordTornAnywhereCostsNoOtherRecord)
{
    const PendingDrop first{1, {0, 10, "Notes", "/n", {{"/n/a.txt", 1, 1}}, "", "", false}};
    const PendingDrop torn{2, {0, 20, "Notes", "/n", {{"/n/b.txt", 123456, 7}, {"/n/c.txt", 2, 2}}, "o", "s", false}};
    const PendingDrop last{3, {0, 30, "Notes", "/n", {{"/n/d.txt", 4, 4}}, "", "", false}};
    const std::string whole = EncodePendingDrop(torn);
    // Without its last byte, the line break, it is whole.
    for (std::size_t cut = 0; cut + 1 < whole.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const std::string log = EncodePendingDrop(first) + whole.substr(0, cut) + EncodePendingDrop(last);
        const std::vector<PendingDrop> read = DecodePendingDrops(log);
        ASSERT_EQ(read.size(), 2u);
        ExpectSame(read[0], first);
        ExpectSame(read[1], last);
        const std::vector<PendingDrop> atTheEnd = DecodePendingDrops(EncodePendingDrop(first) + whole.substr(0, cut));
        ASSERT_EQ(atTheEnd.size(), 1u) << "a torn last record";
        ExpectSame(atTheEnd[0], first);
    }
    ASSERT_EQ(DecodePendingDrops(EncodePendingDrop(first) + whole.substr(0, whole.size() - 1)).size(), 2u);
}

TEST(PendingLog, ClaimingRenamesTheLiveLogAndAppendsGoOnInANewOne)
{
    TempFolder temp;
    const std::string history = (temp.Path() / "state" / "h.history.sqlite3").string();
    EXPECT_TRUE(ClaimPendingLogs(history).empty()) << "no log, nor a folder for it yet";

    const DropRecord record{0, 1, "Notes", "/n", {{"/n/a.txt", 1, 1}}, "", "", false};
    ASSERT_EQ(AppendPendingDrop(history, record), Appended::Yes) << "the log's folder is made";
    ASSERT_EQ(AppendPendingDrop(history, record), Appended::Yes);
    const std::vector<std::string> first = ClaimPendingLogs(history);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(fs::exists(PendingLogName(history)));
    const std::vector<PendingDrop> taken = DecodePendingDrops(ReadFileBytes(first.front()));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_NE(taken[0].key, taken[1].key) << "each append has a key of its own";
    EXPECT_GT(taken[0].key, 0);

    ASSERT_EQ(AppendPendingDrop(history, record), Appended::Yes);
    const std::vector<std::string> second = ClaimPendingLogs(history);
    ASSERT_EQ(second.size(), 2u) << "a claimed log not removed is claimed again";
    EXPECT_EQ(second[0], first[0]) << "oldest first";
    EXPECT_EQ(DecodePendingDrops(ReadFileBytes(second[1])).size(), 1u);
}

// A command that finds the log grown past its bound takes it in, so it never grows without end.
TEST(PendingLog, AnAppendPastTheBoundSaysTheLogIsFull)
{
    TempFolder temp;
    const std::string history = (temp.Path() / "h.history.sqlite3").string();
    const DropRecord record{0, 1, "Notes", "/n", {{"/n/a.txt", 1, 1}}, "", "", false};
    // Room for one more record, whatever the length of its key.
    const std::size_t longest = EncodePendingDrop({INT64_MAX, record}).size();
    WriteFileBytes(PendingLogName(history), std::string(kFullPendingLog - longest, '\n'));
    EXPECT_EQ(AppendPendingDrop(history, record), Appended::Yes);
    EXPECT_EQ(AppendPendingDrop(history, record), Appended::LogFull);
    EXPECT_EQ(AppendPendingDrop(history, record), Appended::LogFull) << "until it is taken in";
}

// An append whose log is claimed while the append is being written writes its record again, to
// the new log: the claimer may have read the old one before the record came. The log is a FIFO
// here only so the append can be held inside its write while the log is claimed.
TEST(PendingLog, AnAppendToALogClaimedMeanwhileIsWrittenAgainToTheNewLog)
{
    TempFolder temp;
    const std::string history = (temp.Path() / "h.history.sqlite3").string();
    const std::string log = PendingLogName(history);
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler = ::open(log.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }

    std::atomic<pid_t> appender{0};
    std::atomic<bool> appended{false};
    const DropRecord record{0, 5, "Notes", "/n", {{"/n/late.txt", 1, 1}}, "", "", false};
    std::thread append([&] {
        appender = static_cast<pid_t>(::syscall(SYS_gettid));
        appended = AppendPendingDrop(history, record) == Appended::Yes;
    });
    // Held in its write to the full FIFO.
    WAIT_UNTIL(appender != 0, 10000);
    const std::string syscall = "/proc/self/task/" + std::to_string(appender) + "/syscall";
    WAIT_UNTIL(ReadFileBytes(syscall).rfind(std::to_string(SYS_write) + " ", 0) == 0, 10000);
    ASSERT_EQ(ClaimPendingLogs(history).size(), 1u);
    const auto drain = [reader] {
        char bytes[65536];
        while (::read(reader, bytes, sizeof bytes) > 0) {
        }
    };
    WAIT_UNTIL((drain(), appended.load()), 10000);
    append.join();
    ::close(reader);
    ::close(filler);

    EXPECT_TRUE(appended);
    ASSERT_TRUE(fs::is_regular_file(log)) << "appended again, to a new log";
    const std::vector<PendingDrop> again = DecodePendingDrops(ReadFileBytes(log));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].record.paths.at(0).path, "/n/late.txt");
}

}  // namespace
