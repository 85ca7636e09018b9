// Drops saved by the worker queue: order, names, cancel, progress and the boxes of a drop.
#include "app/saving/DropQueue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "app/saving/DropSaver.h"
#include "platform/BlockDataObject.h"
#include "platform/ShellDrop.h"
#include "support/CopyGate.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// A file of size bytes whose first bytes tell it apart; the rest is a hole, cheap to make.
void MakeFile(const fs::path& file, std::uint64_t size, const std::string& head)
{
    WriteFileBytes(file, head);
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
}

class DropQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.IsValid());
        fs::create_directories(Target());
        fs::create_directories(Sources());
        queue_.SetChunkEvent(gate_.Event());
    }
    void TearDown() override { gate_.Open(); }

    fs::path Target() const { return dir_.Path() / "target"; }
    fs::path Sources() const { return dir_.Path() / "sources"; }

    DropSnapshot Drop(const std::vector<std::string>& names, const std::string& text = {}, const fs::path& into = {}) const
    {
        auto* data = new platform::BlockDataObject;
        TMDropTypes types;
        if (!text.empty()) {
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
        return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return outcomes_.size() >= count; });
    }

    // The queue stays busy until the last outcome has been handed over.
    bool WaitUntilIdle()
    {
        for (int i = 0; i < 4000 && queue_.Busy(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !queue_.Busy();
    }

    TempFolder dir_;
    CopyGate gate_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<DropOutcome> outcomes_;
    std::vector<std::string> written_;  // by every drop, in the order written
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
    ASSERT_TRUE(gate_.WaitForChunks(1));
    queue_.Add(second);
    EXPECT_TRUE(queue_.Busy());
    EXPECT_EQ(Names(Target()), std::set<std::string>{"film.bin"}) << "the second drop waits its turn";
    gate_.Open();
    ASSERT_TRUE(WaitForOutcomes(2));

    EXPECT_EQ(outcomes_[0].written, (std::vector<std::string>{(Target() / "film.bin").string(), (Target() / "note.txt").string()}));
    EXPECT_EQ(outcomes_[1].written,
              (std::vector<std::string>{(Target() / "film.bin.txt").string(), (Target() / "note(1).txt").string(),
                                        (Target() / "film(1).bin").string()}));
    EXPECT_EQ(fs::file_size(Target() / "film(1).bin"), 40 * kMiB);

    // The same two drops saved directly, one after the other, give the same names.
    const fs::path alone = dir_.Path() / "alone";
    fs::create_directories(alone);
    TMOleDragDrop reader(nullptr);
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
    gate_.Pass();
    ASSERT_TRUE(gate_.WaitForChunks(2));  // the first chunk of big.bin
    ASSERT_TRUE(fs::exists(Target() / "big.bin"));

    queue_.Cancel();
    ASSERT_TRUE(WaitForOutcomes(1));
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

TEST_F(DropQueueTest, ProgressCountsTheRunningAndTheWaitingDrops)
{
    MakeFile(Sources() / "big.bin", 48 * kMiB, "big");
    MakeFile(Sources() / "next.bin", 2 * kMiB, "next");
    queue_.Add(Drop({"big.bin"}));
    ASSERT_TRUE(gate_.WaitForChunks(1));
    queue_.Add(Drop({"next.bin"}));
    gate_.Pass();
    ASSERT_TRUE(gate_.WaitForChunks(2));  // the waiting drop is counted between these chunks

    const SaveProgress progress = queue_.Progress();
    EXPECT_EQ(progress.filesDone, 0);
    EXPECT_EQ(progress.filesTotal, 2);
    EXPECT_EQ(progress.bytesDone, 32 * kMiB);
    EXPECT_EQ(progress.bytesTotal, 50 * kMiB);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 32.0 / 50.0);
    EXPECT_EQ(SaveProgressText(progress), "正在保存 1/2 个文件，32.0 MB / 50.0 MB");

    gate_.Open();
    ASSERT_TRUE(WaitForOutcomes(2));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(queue_.Progress().filesTotal, 0) << "an idle queue starts the count afresh";
}

TEST_F(DropQueueTest, BoxesAStepRaisesAreHandedOverNotShown)
{
    WriteFileBytes(Sources() / "pic.png", "x");
    auto* data = new platform::BlockDataObject;
    data->Add(CF_HTML, "Version:1.0\r\nStartHTML:10\r\nEndHTML:20\r\n");
    data->Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "pic.png").string()}));
    MessageBoxRecorder shown;
    gate_.Open();

    queue_.Add({HoldDataObject(data), {dtHTML, dtFiles}, {"t", Target().string(), 1, "T"}, nullptr});
    ASSERT_TRUE(WaitForOutcomes(1));

    EXPECT_TRUE(shown.Boxes().empty());
    ASSERT_EQ(outcomes_[0].boxes.size(), 1u);
    EXPECT_EQ(outcomes_[0].boxes[0].text, "'' is not a valid integer value");
    EXPECT_EQ(outcomes_[0].boxes[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(outcomes_[0].written, std::vector<std::string>{(Target() / "pic.png").string()});
}

TEST_F(DropQueueTest, AFailingStepEndsTheDropAndIsReported)
{
    WriteFileBytes(Sources() / "a.txt", "a");
    queue_.Add(Drop({"a.txt"}, "", dir_.Path() / "gone"));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_TRUE(outcomes_[0].written.empty());
    EXPECT_TRUE(outcomes_[0].failure.empty()) << "a failed copy is skipped, not a failure";

    auto* empty = new platform::BlockDataObject;
    empty->Add(CF_TEXT, std::string(1, '\0'));
    queue_.Add({HoldDataObject(empty), {dtText}, {"t", Target().string(), 0, ""}, nullptr});
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_FALSE(outcomes_[1].failure.empty());
    EXPECT_FALSE(outcomes_[1].saved);
}

TEST(SaveProgressText, NamesTheFileNowCopiedAndTheBytes)
{
    struct Case {
        SaveProgress progress;
        const char* text;
    };
    const Case cases[] = {
        {{2, 10, 1288490189, 4294967296, {}}, "正在保存 3/10 个文件，1.2 GB / 4.0 GB"},
        {{10, 10, 5, 5, {}}, "正在保存 10/10 个文件，5 B / 5 B"},
        {{0, 1, 1536, 1048576, {}}, "正在保存 1/1 个文件，1.5 KB / 1.0 MB"},
        {{0, 0, 0, 0, {}}, "正在保存"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveProgressText(c.progress), c.text);
}

}  // namespace
