// Drops saved by the worker queue: order, names, cancel, progress and the boxes of a drop.
#include "app/saving/DropQueue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "app/saving/CopyControl.h"
#include "app/saving/DropSaver.h"
#include "app/saving/NewFiles.h"
#include "app/saving/StagingFolder.h"
#include "platform/winapi/BlockDataObject.h"
#include "platform/winapi/ShellDrop.h"
#include "support/CopyGate.h"
#include "support/MessageBoxRecorder.h"
#include "support/SaveFolders.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// A file of size bytes whose first bytes tell it apart; the rest is a hole, cheap to make.
void MakeFile(const fs::path& file, std::uint64_t size, const std::string& head)
{
    // The head is written first, then truncate extends the file to its full size; the added part
    // reads as zeros. A failed assertion leaves only this helper, not the test.
    WriteFileBytes(file, head);
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
}

// The gate is the queue's chunk event, so a test can stop a copy at a known chunk and look at the
// folder or the progress. Outcomes come back through the callback, and tests wait for them under
// the mutex.
class DropQueueTest : public SaveFolders {
protected:
    void SetUp() override
    {
        SaveFolders::SetUp();
        queue_.SetChunkEvent(gate_.Event());
    }
    // Runs before the members are destroyed. A worker still held at the gate would otherwise have
    // no way on while the queue is being torn down.
    void TearDown() override { gate_.Open(); }

    // Builds what a drag would offer: the text, if any, before the files, and the files in the
    // order named. With neither, the snapshot has no types, which suits the tests that set
    // writtenBySource.
    DropSnapshot Drop(const std::vector<std::string>& names, const std::string& text = {}, const fs::path& into = {}) const
    {
        auto* data = new platform::BlockDataObject;
        TMDropTypes types;
        if (!text.empty()) {
            // CF_TEXT data ends in a NUL, which has to be added as a byte of its own.
            data->Add(CF_TEXT, text + '\0');
            types << dtText;
        }
        std::vector<std::string> paths;
        for (const auto& name : names)
            paths.push_back((Sources() / name).string());
        if (!paths.empty()) {
            data->Add(CF_HDROP, platform::DropFilesBytes(paths));
            types << dtFiles;
        }
        return {HoldDataObject(data), types, {"t", (into.empty() ? Target() : into).string(), 0, "T"}, nullptr};
    }

    // Lists hidden entries too, so staging and partial folders left behind show up in the
    // comparisons.
    std::set<std::string> Names(const fs::path& folder) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    bool WaitForOutcomes(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // Checks for at least count, so an extra outcome cannot make it hang; tests that care
        // compare the exact size. Gives up after 30 seconds and returns false.
        return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return outcomes_.size() >= count; });
    }

    // The queue stays busy until the last outcome has been handed over.
    bool WaitUntilIdle()
    {
        // At most 4000 waits of 5 ms, about 20 seconds.
        for (int i = 0; i < 4000 && queue_.Busy(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !queue_.Busy();
    }

    CopyGate gate_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<DropOutcome> outcomes_;
    std::vector<std::string> written_;  // by every drop, in the order written
    // Declared last so that it is destroyed first, while the mutex, the condition variable and the
    // list its callback uses still exist.
    DropQueue queue_{[this](DropOutcome outcome) {
        std::lock_guard lock(mutex_);
        outcomes_.push_back(std::move(outcome));
        arrived_.notify_all();
    }};
};

TEST_F(DropQueueTest, ADropQueuedBehindARunningOneIsSavedAfterItUnderTheSameNames)
{
    MakeFile(Sources() / "film.bin", 40 * kMiB, "film");
    WriteFileBytes(Sources() / "note.txt", "note");
    const auto first = Drop({"film.bin", "note.txt"});
    const auto second = Drop({"note.txt", "film.bin"}, "film.bin");

    queue_.Add(first);
    // The film is now held at its first chunk, so the second drop is certain to be queued behind a
    // running one.
    ASSERT_TRUE(gate_.WaitForChunks(1));
    queue_.Add(second);
    EXPECT_TRUE(queue_.Busy());
    EXPECT_EQ(Names(Target()), std::set<std::string>{}) << "the film has no name before it is whole, and the second drop waits its turn";
    gate_.Open();
    ASSERT_TRUE(WaitForOutcomes(2));

    EXPECT_EQ(outcomes_[0].written, (std::vector<std::string>{(Target() / "film.bin").string(), (Target() / "note.txt").string()}));
    // The dropped text "film.bin" becomes film.bin.txt, which clashes with nothing. Both file
    // names are taken by the first drop, so they get a number before the extension: note(1).txt
    // and film(1).bin.
    EXPECT_EQ(outcomes_[1].written,
              (std::vector<std::string>{(Target() / "film.bin.txt").string(), (Target() / "note(1).txt").string(),
                                        (Target() / "film(1).bin").string()}));
    EXPECT_EQ(fs::file_size(Target() / "film(1).bin"), 40 * kMiB);

    // The same two drops saved directly, one after the other, give the same names.
    const fs::path alone = dir_.Path() / "alone";
    fs::create_directories(alone);
    TMOleDragDrop reader(nullptr);
    // Saves on this thread without the queue, into an empty folder. The comparison below then
    // shows that queueing does not change how names are chosen.
    for (const auto& drop : {Drop({"film.bin", "note.txt"}, {}, alone), Drop({"note.txt", "film.bin"}, "film.bin", alone)})
        SaveDrop(drop.data.get(), drop.types, reader, drop.target);
    EXPECT_EQ(Names(alone), Names(Target()));
}

TEST_F(DropQueueTest, CancelMidCopyKeepsFinishedFilesRemovesThePartialOneAndDropsTheQueue)
{
    WriteFileBytes(Sources() / "first.txt", "done before");
    MakeFile(Sources() / "big.bin", 64 * kMiB, "big");
    WriteFileBytes(Sources() / "last.txt", "never");
    queue_.Add(Drop({"first.txt", "big.bin", "last.txt"}));
    queue_.Add(Drop({"last.txt"}));
    ASSERT_TRUE(gate_.WaitForChunks(1));  // first.txt
    // first.txt fits in one chunk, so letting that through finishes it, and the second chunk seen
    // is the first one of big.bin.
    gate_.Pass();
    ASSERT_TRUE(gate_.WaitForChunks(2));  // the first chunk of big.bin
    ASSERT_FALSE(fs::exists(Target() / "big.bin")) << "no name before it is whole";

    queue_.Cancel();
    // The gate has not been opened, so the outcome also shows that cancelling gets past a copy
    // held at it.
    ASSERT_TRUE(WaitForOutcomes(1));
    // Returns once the queue is idle, so the count of outcomes below is final: one for the running
    // drop and none for the waiting one.
    queue_.CancelAndWait();

    EXPECT_TRUE(outcomes_[0].cancelled);
    EXPECT_TRUE(outcomes_[0].failure.empty()) << "stopping on purpose is no failure";
    EXPECT_EQ(outcomes_[0].written, std::vector<std::string>{(Target() / "first.txt").string()});
    EXPECT_EQ(Names(Target()), std::set<std::string>{"first.txt"});
    EXPECT_EQ(ReadFileBytes(Target() / "first.txt"), "done before");
    EXPECT_EQ(outcomes_.size(), 1u) << "the waiting drop was forgotten";
    EXPECT_FALSE(queue_.Busy());

    // The queue takes drops again afterwards.
    gate_.Open();
    queue_.Add(Drop({"last.txt"}));
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_FALSE(outcomes_[1].cancelled);
    EXPECT_EQ(ReadFileBytes(Target() / "last.txt"), "never");
}

// A drop may hold a staging folder with a huge tree: whoever cancels must not wait for its removal.
TEST_F(DropQueueTest, CancelledDropsAreLetGoOfOnTheWorkerNotWhereTheCancelCame)
{
    MakeFile(Sources() / "big.bin", 64 * kMiB, "big");
    std::mutex mutex;
    std::vector<std::thread::id> releasedOn;
    const auto holding = [&](DropSnapshot drop) {
        // The pointer is null, but a shared_ptr still calls its deleter when the last owner goes.
        // That notes the thread on which the drop was let go of.
        drop.heldPictures = std::shared_ptr<void>(nullptr, [&](void*) {
            std::lock_guard lock(mutex);
            releasedOn.push_back(std::this_thread::get_id());
        });
        return drop;
    };
    queue_.Add(holding(Drop({"big.bin"})));
    ASSERT_TRUE(gate_.WaitForChunks(1));
    queue_.Add(holding(Drop({"big.bin"})));
    queue_.Add(holding(Drop({"big.bin"})));

    queue_.Cancel();
    queue_.CancelAndWait();

    // The deleters run on another thread, so the list is read under the same lock.
    std::lock_guard lock(mutex);
    ASSERT_EQ(releasedOn.size(), 3u) << "the running drop and both waiting ones are gone once the queue is idle";
    for (const std::thread::id& thread : releasedOn)
        EXPECT_NE(thread, std::this_thread::get_id());
}

// A drop whose source writes a tree into its staging folder, then waits until cancelled.
class StagedTree final : public WrittenBySource {
public:
    StagedTree(const fs::path& target, int files) : staging_(target.string())
    {
        for (int i = 0; i < files; ++i)
            WriteFileBytes(fs::path(staging_.Path()) / ("f" + std::to_string(i)), "staged");
    }
    // Holds the worker until the drop is cancelled, then returns false. It reads the cancel state
    // through CurrentCopyControl, so it must be called where one is set, as it is for a step run
    // by the queue.
    bool Save(const FileSavedEvent&, const FileNotSavedEvent&) override
    {
        started = true;
        while (!CurrentCopyControl()->Cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    }
    // Set by the worker and polled by the test, so it has to be atomic.
    std::atomic<bool> started{false};

private:
    // Lives as long as the tree, so letting go of the last shared_ptr to the tree is what gives up
    // the folder and its files.
    StagingFolder staging_;
};

struct EndCase {
    const char* name;
    bool forExit;
    bool leftForTheSweep;  // what the drops staged is still there, hidden, once the queue is idle
};

class DropQueueEnds : public DropQueueTest, public ::testing::WithParamInterface<EndCase> {};

// Cancel removes what the drops staged before the queue is idle; a program that ends does not
// wait for that, and the next start's sweep removes the rest, moving nothing of it out.
TEST_P(DropQueueEnds, WhatTheDropsStagedIsRemovedOrLeftHiddenForTheNextSweep)
{
    auto running = std::make_shared<StagedTree>(Target(), 500);
    DropSnapshot first = Drop({});
    first.writtenBySource = running;
    DropSnapshot waiting = Drop({});
    waiting.writtenBySource = std::make_shared<StagedTree>(Target(), 500);
    queue_.Add(std::move(first));
    queue_.Add(std::move(waiting));
    for (int i = 0; i < 4000 && !running->started; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(running->started);
    // Gives up the test's own share. Otherwise the tree would outlive the queue's copy and its
    // staging folder would still be there when the names are checked.
    running.reset();

    // Leaving for exit with a wait of 0 ms gives the removal no time, while CancelAndWait returns
    // only when it is done.
    if (GetParam().forExit)
        queue_.CancelForExit(std::chrono::milliseconds(0));
    else
        queue_.CancelAndWait();

    ASSERT_FALSE(queue_.Busy());
    std::set<std::string> left;
    for (const std::string& name : Names(Target())) {
        // Neither way may leave a folder under its staging name. What is still there must have
        // been renamed to the discarded prefix, which the sweep removes without moving its files
        // out.
        EXPECT_EQ(name.rfind(".dropbasket-staging-", 0), std::string::npos) << name;
        if (name.rfind(".dropbasket-discarded-", 0) == 0)
            left.insert(name);
    }
    // Both drops staged a tree, the running one and the one that never began, so leaving for exit
    // leaves two folders.
    EXPECT_EQ(left.size(), GetParam().leftForTheSweep ? 2u : 0u);
    SweepLeftStagingFolders(Target().string());
    EXPECT_TRUE(Names(Target()).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, DropQueueEnds,
                         ::testing::Values(EndCase{"Cancel", false, false}, EndCase{"Exit", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder copy cancelled half-way: Cancel removes its hidden folder; a program that ends leaves
// what it could not remove at once hidden and unlocked, for the next start's sweep.
TEST_P(DropQueueEnds, ACancelledFolderCopysHiddenFolderIsRemovedOrLeftForTheNextSweep)
{
    fs::create_directories(Sources() / "dir");
    for (int i = 0; i < 300; ++i)
        WriteFileBytes(Sources() / "dir" / ("f" + std::to_string(i)), "f");
    queue_.Add(Drop({"dir"}));
    ASSERT_TRUE(gate_.WaitForChunks(1));
    // One chunk is being held already. Each small file takes one chunk, so letting 99 through
    // stops the copy at the hundredth of 300 files.
    gate_.Pass(99);
    ASSERT_TRUE(gate_.WaitForChunks(100));  // a third of the files copied

    if (GetParam().forExit)
        queue_.CancelForExit(std::chrono::milliseconds(0));
    else
        queue_.CancelAndWait();

    ASSERT_FALSE(queue_.Busy());
    const std::set<std::string> names = Names(Target());
    ASSERT_EQ(names.size(), GetParam().leftForTheSweep ? 1u : 0u);
    if (GetParam().leftForTheSweep) {
        const fs::path left = Target() / *names.begin();
        EXPECT_EQ(names.begin()->rfind(".dropbasket-partial-", 0), 0u) << *names.begin();
        // The files already copied are still inside, so what was left is the unfinished copy and
        // not just an empty folder.
        EXPECT_FALSE(fs::is_empty(left));
        const int fd = ::open(left.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // LOCK_NB makes a lock still held elsewhere show as an error instead of blocking the test.
        // flock locks belong to the open file, so one kept by the queue in this same process would
        // be noticed too.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "still locked: no sweep would take it";
        ::close(fd);
    }
}

// A killed save's partial folder, which nobody holds any more, goes with the next save there,
// even one that makes no hidden temporary itself.
TEST_F(DropQueueTest, ALeftPartialFolderGoesWithTheNextSaveIntoItsFolder)
{
    const fs::path left = Target() / ".dropbasket-partial-0123456789abcdef";
    fs::create_directories(left / "inner");
    WriteFileBytes(left / "inner" / "half.bin", "half");
    gate_.Open();
    // A drop of text only, which ends up as "a line.txt". The exact set of names shows that the
    // old folder went and nothing else was left.
    queue_.Add(Drop({}, "a line"));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(Names(Target()), std::set<std::string>{"a line.txt"});
}

TEST_F(DropQueueTest, ProgressCountsTheRunningAndTheWaitingDrops)
{
    // Three chunks long, so that after two of them the file is still unfinished: filesDone stays 0
    // while bytesDone is already two chunks.
    constexpr std::uint64_t kBig = 3 * kCopyChunkBytes;
    constexpr std::uint64_t kNext = 2 * kMiB;
    MakeFile(Sources() / "big.bin", kBig, "big");
    MakeFile(Sources() / "next.bin", kNext, "next");
    queue_.Add(Drop({"big.bin"}));
    ASSERT_TRUE(gate_.WaitForChunks(1));
    queue_.Add(Drop({"next.bin"}));
    gate_.Pass();
    ASSERT_TRUE(gate_.WaitForChunks(2));  // the waiting drop is counted between these chunks

    const SaveProgress progress = queue_.Progress();
    EXPECT_EQ(progress.filesDone, 0);
    EXPECT_EQ(progress.filesTotal, 2);
    EXPECT_EQ(progress.bytesDone, 2 * kCopyChunkBytes);
    EXPECT_EQ(progress.bytesTotal, kBig + kNext);
    EXPECT_DOUBLE_EQ(progress.Fraction(), double(2 * kCopyChunkBytes) / double(kBig + kNext));
    // The text counts the file being saved, so with none finished out of two it says 1/2.
    EXPECT_EQ(SaveProgressText(progress),
              "正在保存 1/2 个文件，" + ByteSizeText(2 * kCopyChunkBytes) + " / " + ByteSizeText(kBig + kNext));

    gate_.Open();
    ASSERT_TRUE(WaitForOutcomes(2));
    // The last outcome arrives while the queue is still busy, and the count starts afresh only
    // when it is idle.
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(queue_.Progress().filesTotal, 0) << "an idle queue starts the count afresh";
}

TEST_F(DropQueueTest, BoxesAStepRaisesAreHandedOverNotShown)
{
    WriteFileBytes(Sources() / "pic.png", "x");
    auto* data = new platform::BlockDataObject;
    // The header leaves out numbers the HTML step needs, which makes that step raise an error box.
    // The files of the same drop must be saved all the same.
    data->Add(CF_HTML, "Version:1.0\r\nStartHTML:10\r\nEndHTML:20\r\n");
    data->Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "pic.png").string()}));
    // Records boxes that are really shown. It should stay empty, since a box raised by a step
    // belongs in the drop's outcome.
    MessageBoxRecorder shown;
    gate_.Open();

    queue_.Add({HoldDataObject(data), {dtHTML, dtFiles}, {"t", Target().string(), 1, "T"}, nullptr});
    ASSERT_TRUE(WaitForOutcomes(1));

    EXPECT_TRUE(shown.Boxes().empty());
    ASSERT_EQ(outcomes_[0].boxes.size(), 1u);
    EXPECT_TRUE(IsErrorBox(outcomes_[0].boxes[0], "'' is not a valid integer value"));
    EXPECT_EQ(outcomes_[0].written, std::vector<std::string>{(Target() / "pic.png").string()});
}

TEST_F(DropQueueTest, WhatTheDragCouldNotHandOverIsToldAsNotSaved)
{
    WriteFileBytes(Sources() / "a.txt", "a");
    DropSnapshot drop = Drop({"a.txt"});
    drop.notGathered = "the program the drag came from did not hand over its data";
    gate_.Open();
    queue_.Add(std::move(drop));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(outcomes_[0].written, std::vector<std::string>{(Target() / "a.txt").string()});
    // There is no file name for data that never arrived, so "?" stands in its place. The file that
    // did arrive is still saved.
    EXPECT_EQ(outcomes_[0].notSaved, (std::vector<std::pair<std::string, std::string>>{
                                         {"?", "the program the drag came from did not hand over its data"}}));
}

TEST_F(DropQueueTest, AFailingStepEndsTheDropAndIsReported)
{
    WriteFileBytes(Sources() / "a.txt", "a");
    // The target folder "gone" is never created, so the copy fails before its first chunk and
    // needs nothing from the closed gate. It is listed in notSaved with the system's message.
    queue_.Add(Drop({"a.txt"}, "", dir_.Path() / "gone"));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_TRUE(outcomes_[0].written.empty());
    EXPECT_FALSE(outcomes_[0].saved);
    EXPECT_EQ(outcomes_[0].notSaved, (std::vector<std::pair<std::string, std::string>>{
                                         {(Sources() / "a.txt").string(), "No such file or directory"}}));
    EXPECT_TRUE(outcomes_[0].failure.empty()) << "a failed copy is skipped, not a failure";

    auto* empty = new platform::BlockDataObject;
    // Just the ending NUL: the format is offered but holds no text. Drop() cannot build this,
    // since it leaves empty text out. Here the step itself fails, so the reason goes into failure
    // and not into notSaved.
    empty->Add(CF_TEXT, std::string(1, '\0'));
    queue_.Add({HoldDataObject(empty), {dtText}, {"t", Target().string(), 0, ""}, nullptr});
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_EQ(outcomes_[1].failure, "The dropped text is empty");
    EXPECT_FALSE(outcomes_[1].saved);
}

}  // namespace
