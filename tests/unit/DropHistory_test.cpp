// The drop history file: where it lives, what it keeps, pruning, a damaged file set aside, a busy
// file waited for, the drops pending in the log beside it taken in.
#include "app/history/DropHistory.h"
#include "app/history/HistoryPath.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A row of the path table. The settings path, the perUser flag, the state home and the home folder
// go in, and expected is compared as a whole string. name becomes the end of the test's name, so
// it may hold only letters, digits and underscores.
struct PathCase {
    const char* name;
    std::string settings;
    bool perUser;
    std::string xdgState, home, expected;
};

class HistoryLocation : public ::testing::TestWithParam<PathCase> {};

TEST_P(HistoryLocation, Chooses)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(ChooseHistoryFile(c.settings, c.perUser, c.xdgState, c.home), c.expected);
}

// With perUser true the state home decides: "/st" gives /st/dropbasket/history.sqlite3, while an
// empty or relative one falls back to .local/state under home. With perUser false the state home
// is passed but must not matter: /opt/db/dropbasket.ini swaps ".ini" for ".history.sqlite3", and
// /tmp/mine, which has no extension to lose, just gains it.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryLocation,
    ::testing::Values(
        PathCase{"per_user_in_state_home", "/h/.config/dropbasket/dropbasket.ini", true, "/st", "/h",
                 "/st/dropbasket/history.sqlite3"},
        PathCase{"per_user_without_state_home", "/h/.config/dropbasket/dropbasket.ini", true, "", "/h",
                 "/h/.local/state/dropbasket/history.sqlite3"},
        PathCase{"relative_state_home_ignored", "/h/.config/dropbasket/dropbasket.ini", true, "st", "/h",
                 "/h/.local/state/dropbasket/history.sqlite3"},
        PathCase{"beside_settings_of_its_own", "/opt/db/dropbasket.ini", false, "/st", "/h",
                 "/opt/db/dropbasket.history.sqlite3"},
        PathCase{"settings_without_extension", "/tmp/mine", false, "/st", "/h", "/tmp/mine.history.sqlite3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Time, size 7 and mtime 42 are fixed so that tests can compare them after a round trip. The
// folder follows from the name, "Notes" giving "/f/Notes". Origin and source are left for the test
// to set, and the id is filled in by Add.
DropRecord Record(const std::string& name, std::vector<std::string> paths = {})
{
    DropRecord record;
    record.timeMs = 1'700'000'000'000;
    record.target = name;
    record.folder = "/f/" + name;
    for (auto& path : paths)
        record.paths.push_back(SavedPath{path, 7, 42});
    return record;
}

// Matches ".damaged-" anywhere in the file name. The iterator throws when the folder does not
// exist, so call this only once something has created it.
std::vector<fs::path> AsideFiles(const fs::path& folder)
{
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            aside.push_back(entry.path());
    return aside;
}

class DropHistoryTest : public ::testing::Test {
protected:
    TempFolder temp;
    // Initialised from temp, so it must stay declared after it. Nothing here creates "sub": a test
    // that starts with Add or AppendPendingDrop also relies on the code under test to make the
    // folder.
    fs::path file = temp.Path() / "sub" / "h.history.sqlite3";
};

TEST_F(DropHistoryTest, KeepsEachDropWholeNewestFirst)
{
    DropHistory history(file.string());
    DropRecord first = Record("Notes", {"/f/a.txt"});
    first.origin = "https://example.org/page";
    DropRecord second = Record("Pics", {"/f/\xB0\xA1.png", "/f/folder"});  // name bytes that are not UTF-8
    second.source = "firefox";
    ASSERT_TRUE(history.Add(first)) << history.Error();
    ASSERT_TRUE(history.Add(second)) << history.Error();
    // Add writes the new row's id back into the record it is given. Later drops get larger ids,
    // and other tests pass these ids to MarkUndone and Remove.
    EXPECT_LT(first.id, second.id);

    auto recent = history.Recent(20);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->size(), 2u);
    EXPECT_EQ((*recent)[0].target, "Pics");
    ASSERT_EQ((*recent)[0].paths.size(), 2u);
    EXPECT_EQ((*recent)[0].paths[0].path, "/f/\xB0\xA1.png");
    EXPECT_EQ((*recent)[0].paths[1].path, "/f/folder");
    EXPECT_EQ((*recent)[0].source, "firefox");
    // An origin that was never set reads back as an empty string.
    EXPECT_EQ((*recent)[0].origin, "");
    EXPECT_EQ((*recent)[1].origin, "https://example.org/page");
    EXPECT_EQ((*recent)[1].folder, "/f/Notes");
    EXPECT_EQ((*recent)[1].timeMs, 1'700'000'000'000);
    ASSERT_EQ((*recent)[1].paths.size(), 1u);
    EXPECT_EQ((*recent)[1].paths[0].size, 7);
    EXPECT_EQ((*recent)[1].paths[0].mtimeNs, 42);

    // The newest drop has two paths, so a limit applied to rows joined with their paths would
    // return it with one path missing.
    auto one = history.Recent(1);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(one->front().paths.size(), 2u) << "a limit counts drops, not paths";
}

TEST_F(DropHistoryTest, AnotherProcessSeesTheDrop)
{
    DropRecord drop = Record("Notes", {"/f/a.txt"});
    // The temporary is destroyed at the end of the statement, and the next line opens a second
    // history. The drop can therefore only come from the disk, not from anything the first object
    // remembered.
    ASSERT_TRUE(DropHistory(file.string()).Add(drop));
    auto recent = DropHistory(file.string()).Recent(5);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->size(), 1u);
    EXPECT_EQ(recent->front().paths.front().path, "/f/a.txt");
}

// Each command opens the history afresh and reads its whole log; a log that grew with every
// command would make every drop slower than the one before.
struct LoneWriteCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything. id is the
    // drop seeded in the same round; the "add" case has no use for it.
    bool (*write)(DropHistory& history, std::int64_t id);
    std::size_t listedAfter;  // of the five seeded drops and what the writes did to them
};

// Takes the folder and path from DropHistoryTest and adds only the parameter, which is why it
// derives from WithParamInterface and not from a second fixture.
class LoneWrite : public DropHistoryTest, public ::testing::WithParamInterface<LoneWriteCase> {};

TEST_P(LoneWrite, LeavesTheLogEmpty)
{
    // SQLite keeps its write-ahead log beside the database, under the same name with "-wal" added.
    const fs::path log = file.string() + "-wal";
    for (int i = 0; i < 5; ++i) {
        DropRecord drop = Record("Seed " + std::to_string(i), {"/f/" + std::to_string(i)});
        ASSERT_TRUE(DropHistory(file.string()).Add(drop));
        DropHistory history(file.string());
        ASSERT_TRUE(GetParam().write(history, drop.id)) << history.Error();
        // Checked while history is still open, because SQLite normally deletes the log when the
        // last connection closes. The log has to be there with a length of zero: the write was
        // moved into the main file and the log cut back.
        ASSERT_TRUE(fs::exists(log));
        EXPECT_EQ(fs::file_size(log), 0u) << "after write " << i;
    }
    const auto listed = DropHistory(file.string()).Recent(20);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), GetParam().listedAfter) << "the writes are in the file";
}

// Five rounds seed one drop each. "add" puts another beside each seed, 5 + 5 = 10; "mark_undone"
// keeps the rows listed, 5; "remove" takes each seed out again, 0.
INSTANTIATE_TEST_SUITE_P(Cases, LoneWrite,
    ::testing::Values(
        LoneWriteCase{"add", [](DropHistory& h, std::int64_t) { DropRecord d = Record("More", {"/f/m"}); return h.Add(d); }, 10},
        LoneWriteCase{"mark_undone", [](DropHistory& h, std::int64_t id) { return h.MarkUndone(id); }, 5},
        LoneWriteCase{"remove", [](DropHistory& h, std::int64_t id) { return h.Remove(id); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropHistoryTest, NoFileYetReadsAsNoDropsAndMakesNoFile)
{
    DropHistory history(file.string());
    auto recent = history.Recent(20);
    // The result has two levels: no value means the read failed, an empty list means there are no
    // drops. A missing file must count as the second, and looking must not create it.
    ASSERT_TRUE(recent);
    EXPECT_TRUE(recent->empty());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(DropHistoryTest, UndoneDropsAreSkippedByTheNextUndo)
{
    DropHistory history(file.string());
    DropRecord a = Record("A"), b = Record("B");
    ASSERT_TRUE(history.Add(a));
    ASSERT_TRUE(history.Add(b));
    auto last = history.LastNotUndone();
    // The outer optional tells whether the read worked, the inner one whether a drop was found.
    // Both are needed here; once A and B are undone, only the inner one is empty.
    ASSERT_TRUE(last && *last);
    EXPECT_EQ((*last)->target, "B");
    ASSERT_TRUE(history.MarkUndone(b.id));
    last = history.LastNotUndone();
    ASSERT_TRUE(last && *last);
    EXPECT_EQ((*last)->target, "A");
    ASSERT_TRUE(history.MarkUndone(a.id));
    last = history.LastNotUndone();
    ASSERT_TRUE(last);
    EXPECT_FALSE(*last);
    // Undoing only sets a flag. The drop is passed over by LastNotUndone but still listed by
    // Recent, unlike one taken out with Remove.
    EXPECT_TRUE(history.Recent(5)->front().undone);
}

TEST_F(DropHistoryTest, RemovedDropLeavesTheList)
{
    DropHistory history(file.string());
    DropRecord a = Record("A", {"/a"}), b = Record("B", {"/b"});
    ASSERT_TRUE(history.Add(a));
    ASSERT_TRUE(history.Add(b));
    ASSERT_TRUE(history.Remove(b.id));
    auto recent = history.Recent(5);
    ASSERT_EQ(recent->size(), 1u);
    EXPECT_EQ(recent->front().target, "A");
}

TEST_F(DropHistoryTest, KeepsTheNewestDropsOnly)
{
    DropHistory history(file.string());
    const int extra = 3;
    // The targets run from "0" to kKeptDrops + 2. Pruning the three oldest, "0", "1" and "2",
    // leaves "3" at the back and kKeptDrops + 2 at the front.
    for (int i = 0; i < DropHistory::kKeptDrops + extra; ++i) {
        DropRecord drop = Record(std::to_string(i), {"/p" + std::to_string(i)});
        ASSERT_TRUE(history.Add(drop)) << history.Error();
    }
    // Asks for ten more than may be kept, so that the size checked below comes from pruning and
    // not from the limit.
    auto recent = history.Recent(DropHistory::kKeptDrops + 10);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->size(), static_cast<std::size_t>(DropHistory::kKeptDrops));
    EXPECT_EQ(recent->front().target, std::to_string(DropHistory::kKeptDrops + extra - 1));
    EXPECT_EQ(recent->back().target, std::to_string(extra));
    // The pruned drops' paths go with them.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM paths", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // Each drop was added with exactly one path, so the rows left must equal the drops kept. Paths
    // left behind by the three pruned drops would raise the count.
    EXPECT_EQ(sqlite3_column_int(count, 0), DropHistory::kKeptDrops);
    // The statement has to go first: sqlite3_close refuses to close a connection that still has an
    // unfinalized one.
    sqlite3_finalize(count);
    sqlite3_close(db);
}

struct DamageCase {
    const char* name;
    std::string bytes;
};

class DamagedHistory : public DropHistoryTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedHistory, IsSetAsideOnceAndANewOneTakesTheDrop)
{
    // The bytes are written before any history has been opened, so the test must make the folder
    // itself.
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, GetParam().bytes);
    std::vector<std::string> notices;
    // The callback is given the full path of the file set aside, which is compared below with the
    // one found in the folder.
    DropHistory history(file.string(), [&](const std::string& message) { notices.push_back(message); });
    DropRecord drop = Record("Notes", {"/f/a.txt"});
    ASSERT_TRUE(history.Add(drop)) << history.Error();

    const auto aside = AsideFiles(file.parent_path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(aside.front()), GetParam().bytes) << "the damaged file is kept as it was";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front(), aside.front().string());
    auto recent = history.Recent(5);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->size(), 1u);
    // A second Add on the same object shows that the new file is taken as good: no further notice
    // comes, so the damage is reported once and not for every drop.
    DropRecord next = Record("More");
    ASSERT_TRUE(history.Add(next));
    EXPECT_EQ(notices.size(), 1u);
}

// The first case has no SQLite header at all. The second has the correct 16 bytes and then 4080
// bytes of 0xff, 4096 in all, so looking at the header alone would not find it damaged. The length
// 16 is passed because the header ends in a NUL, which a string built without a length would drop.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedHistory,
    ::testing::Values(DamageCase{"not_a_database", std::string(8192, 'x')},
                      DamageCase{"header_then_garbage", std::string("SQLite format 3\0", 16) + std::string(4080, '\xff')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropHistoryTest, ReadingADamagedHistoryFailsAndSetsItAside)
{
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, std::string(4096, 'x'));
    int notices = 0;
    DropHistory history(file.string(), [&](const std::string&) { ++notices; });
    // Add goes on with a new file after setting the old one aside, but a read with nothing pending
    // reports the failure once by returning no value. The file has moved away by then, so the
    // second read takes the "no file yet" path.
    EXPECT_FALSE(history.Recent(5));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(AsideFiles(file.parent_path()).size(), 1u);
    auto again = history.Recent(5);
    ASSERT_TRUE(again) << "the next read finds no history, not a damaged one";
    EXPECT_TRUE(again->empty());
}

// A history another writer holds is waited for, not taken for damaged.
TEST_F(DropHistoryTest, ABusyHistoryIsWaitedFor)
{
    // The seed makes the file and its tables first, so that the second writer waits for the lock
    // and not for a file still being set up.
    DropRecord seed = Record("Seed");
    ASSERT_TRUE(DropHistory(file.string()).Add(seed));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Other writers
    // are held off until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    auto added = std::async(std::launch::async, [&] {
        DropHistory history(file.string());
        DropRecord drop = Record("Waited");
        return history.Add(drop);
    });
    // No result after 300 ms means Add is still waiting; had it given up on the lock, the future
    // would be ready with false. After the COMMIT the same call must succeed, leaving the seed and
    // "Waited", two drops.
    EXPECT_EQ(added.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the writer goes on while another holds the history";
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    EXPECT_TRUE(added.get());
    EXPECT_TRUE(AsideFiles(file.parent_path()).empty());
    EXPECT_EQ(DropHistory(file.string()).Recent(5)->size(), 2u);
}

// Reduces the drops to their names in the order given, so that one comparison checks content,
// count and order together.
std::vector<std::string> Targets(const std::vector<DropRecord>& drops)
{
    std::vector<std::string> targets;
    for (const DropRecord& drop : drops)
        targets.push_back(drop.target);
    return targets;
}

// The commands append to the pending log; whoever opens the history next takes the log in, in
// the order the drops were appended, before a drop of its own.
TEST_F(DropHistoryTest, PendingDropsAreTakenInByTheNextWriteOrRead)
{
    ASSERT_EQ(AppendPendingDrop(file.string(), Record("A", {"/f/a"})), Appended::Yes);
    ASSERT_EQ(AppendPendingDrop(file.string(), Record("B", {"/f/b"})), Appended::Yes);
    DropHistory history(file.string());
    DropRecord c = Record("C", {"/f/c"});
    ASSERT_TRUE(history.Add(c)) << history.Error();
    // Add has taken A and B in and removed the log before D is appended, so D starts a new log,
    // which the read below takes in.
    EXPECT_FALSE(fs::exists(PendingLogName(file.string())));
    ASSERT_EQ(AppendPendingDrop(file.string(), Record("D", {"/f/d"})), Appended::Yes);

    const auto recent = DropHistory(file.string()).Recent(10);
    ASSERT_TRUE(recent);
    // Newest first: A and B came in from the log ahead of C, and D after it, so the order of
    // appending is kept across the two logs.
    EXPECT_EQ(Targets(*recent), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_EQ(recent->front().paths.front().path, "/f/d");
    EXPECT_TRUE(ClaimPendingLogs(file.string()).empty()) << "nothing is left to take in";
}

// A reader killed after its transaction, before it removed the log, leaves the log claimed: the
// next reader takes it in again, and counts none of its drops twice.
TEST_F(DropHistoryTest, ALogTakenInTwiceCountsItsDropsOnce)
{
    ASSERT_EQ(AppendPendingDrop(file.string(), Record("A", {"/f/a"})), Appended::Yes);
    ASSERT_EQ(AppendPendingDrop(file.string(), Record("B", {"/f/b"})), Appended::Yes);
    // Copied before the read, which removes the log. The same bytes are put back below under a
    // claimed name.
    const std::string log = ReadFileBytes(PendingLogName(file.string()));
    ASSERT_EQ(DropHistory(file.string()).Recent(10)->size(), 2u);

    const fs::path leftover = PendingLogName(file.string()) + ".taken-00000000000000000001-1";
    WriteFileBytes(leftover, log);
    ASSERT_EQ(AppendPendingDrop(file.string(), Record("C", {"/f/c"})), Appended::Yes);
    const auto recent = DropHistory(file.string()).Recent(10);
    ASSERT_TRUE(recent);
    // A and B are in the history already, so the leftover adds nothing, while C comes in from the
    // fresh log. Both logs are handled by one read, and the leftover must be gone afterwards.
    EXPECT_EQ(Targets(*recent), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_FALSE(fs::exists(leftover));
}

// Commands appending while readers take the log in: every drop is recorded, none twice.
TEST_F(DropHistoryTest, AppendsWhileTheLogIsTakenInLoseNoneAndCountNoneTwice)
{
    constexpr int kWriters = 4, kEach = 50;
    // Counts the writers still at work. Each takes itself off after its last append, so the reader
    // keeps claiming logs for as long as new lines can appear.
    std::atomic<int> writing{kWriters};
    std::vector<std::thread> writers;
    // w is captured by value because the loop changes it while the threads run. It is part of each
    // path, "/f/2-17" for instance, which makes all 200 paths different.
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_EQ(AppendPendingDrop(file.string(), Record("W", {"/f/" + std::to_string(w) + "-" + std::to_string(i)})),
                          Appended::Yes);
            --writing;
        });
    std::thread reader([&] {
        DropHistory history(file.string());
        while (writing > 0)
            EXPECT_TRUE(history.Recent(1)) << history.Error();
    });
    for (std::thread& writer : writers)
        writer.join();
    reader.join();

    // Takes in whatever was appended after the reader's last pass. The test needs kKeptDrops to be
    // at least 4 * 50 = 200, or pruning would look like lost drops.
    const auto recent = DropHistory(file.string()).Recent(DropHistory::kKeptDrops);
    ASSERT_TRUE(recent);
    // The list size alone could hide one lost drop behind one counted twice. With 200 entries and
    // 200 distinct paths neither can have happened.
    std::set<std::string> paths;
    for (const DropRecord& drop : *recent)
        paths.insert(drop.paths.at(0).path);
    EXPECT_EQ(recent->size(), static_cast<std::size_t>(kWriters * kEach));
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(kWriters * kEach));
}

// A history written before the pending log existed is brought up to date, its drops kept.
TEST_F(DropHistoryTest, AHistoryWithoutPendingKeysIsBroughtUp)
{
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Builds a version 1 file by hand, with one drop and its path, so the test does not depend on
    // the current code to write the older layout. Keep this schema as it is when the current one
    // changes.
    ASSERT_EQ(sqlite3_exec(db, R"(PRAGMA journal_mode=WAL;
CREATE TABLE drops (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL, target TEXT NOT NULL,
    folder TEXT NOT NULL, origin TEXT, source TEXT, undone INTEGER NOT NULL DEFAULT 0, hidden INTEGER NOT NULL DEFAULT 0);
CREATE TABLE paths (drop_id INTEGER NOT NULL, seq INTEGER NOT NULL, path TEXT NOT NULL, size INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL, PRIMARY KEY (drop_id, seq)) WITHOUT ROWID;
PRAGMA user_version = 1;
INSERT INTO drops (time_ms, target, folder) VALUES (1, 'Old', '/f');
INSERT INTO paths VALUES (1, 0, '/f/old', 1, 1);)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    ASSERT_EQ(AppendPendingDrop(file.string(), Record("New", {"/f/new"})), Appended::Yes);
    const std::string log = ReadFileBytes(PendingLogName(file.string()));
    const auto recent = DropHistory(file.string()).Recent(10);
    ASSERT_TRUE(recent);
    EXPECT_EQ(Targets(*recent), (std::vector<std::string>{"New", "Old"}));
    // Puts the same log back under its ordinary name. "New" must be recognised the second time,
    // which works only if its key was stored when the file was brought up to date; otherwise there
    // would be three drops.
    WriteFileBytes(PendingLogName(file.string()), log);
    EXPECT_EQ(DropHistory(file.string()).Recent(10)->size(), 2u) << "the keys are kept from now on";
    // An older layout must not be mistaken for damage.
    EXPECT_TRUE(AsideFiles(file.parent_path()).empty());
}

// The pending drops are good whatever became of the file: they go into the new one.
TEST_F(DropHistoryTest, PendingDropsGoIntoANewHistoryWhenTheOldIsDamaged)
{
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, std::string(4096, 'x'));
    ASSERT_EQ(AppendPendingDrop(file.string(), Record("Notes", {"/f/a.txt"})), Appended::Yes);
    int notices = 0;
    DropHistory history(file.string(), [&](const std::string&) { ++notices; });
    const auto recent = history.Recent(5);
    // Without pending drops a read of a damaged file returns no value. Here it succeeds, because
    // the logged drop has gone into the new file and there is something to list; the damage still
    // gives one notice.
    ASSERT_TRUE(recent) << history.Error();
    EXPECT_EQ(Targets(*recent), (std::vector<std::string>{"Notes"}));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(AsideFiles(file.parent_path()).size(), 1u);
}

}  // namespace
