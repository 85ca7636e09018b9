// What the history learns of each drop the queue saves: the target, the top-level paths as they
// stand, the address the drop came from; nothing while the history is off.
#include "app/saving/DropRecording.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cstdio>
#include <filesystem>
#include <future>

#include "platform/winapi/BlockDataObject.h"
#include "platform/winapi/ClipboardBlocks.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/ShellDrop.h"
#include "settings/SettingsPath.h"
#include "support/SaveFolders.h"
#include "support/ScratchVfat.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Gives "-" when the attribute can't be read, so a file without an origin differs from one whose
// origin is empty, which gives "". A value over 512 bytes gives "-" too, as getxattr fails when
// the buffer is too small.
std::string Origin(const std::string& file)
{
    char value[512];
    const ssize_t size = ::getxattr(file.c_str(), kOriginAttribute, value, sizeof value);
    return size < 0 ? "-" : std::string(value, static_cast<std::size_t>(size));
}

CLIPFORMAT Format(const char* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name)); }

class DropRecordingTest : public SaveFolders {
protected:
    void SetUp() override
    {
        SaveFolders::SetUp();
        history_ = (dir_.Path() / "h.history.sqlite3").string();
    }

    // Target type 1 is the one that takes HTML, and the "U" in the info lets a link be saved
    // beside files; the test with the history off needs that for its two written files.
    DropSnapshot Drop(platform::BlockDataObject* data, TMDropTypes types) const
    {
        return {HoldDataObject(data), types, {"Notes", Target().string(), 1, "UT"}, nullptr};
    }

    // Saves one drop through a queue with a recorder, as the commands do, and answers the history's drops.
    std::vector<DropRecord> SaveAndRead(DropSnapshot drop, bool kept = true)
    {
        // The promise stands outside the block so that it outlives the queue whose callback fills
        // it. It can be filled once, so a call saves one drop.
        std::promise<DropOutcome> done;
        {
            DropQueue queue([&](DropOutcome outcome) { done.set_value(std::move(outcome)); }, false);
            // Declared after the queue, so it is destroyed first, while the queue it was given
            // still exists.
            DropRecorder recorder(queue, history_, false, {});
            // Set before Add, so that the choice already holds when the queue takes up the drop.
            recorder.SetKept(kept);
            queue.Add(std::move(drop));
            outcome_ = done.get_future().get();
        }
        // Read after the block has ended, when the recorder and the queue are gone. With the
        // history off there is no file at this path, and the read must then give an empty list
        // without creating one.
        auto recent = DropHistory(history_).Recent(10);
        // ASSERT can't be used in a function that returns a value, so a failed read is noted here
        // and the caller goes on with an empty list.
        EXPECT_TRUE(recent);
        return recent.value_or(std::vector<DropRecord>{});
    }

    std::string history_;
    DropOutcome outcome_;
};

TEST_F(DropRecordingTest, ALinkDropIsRecordedWithItsLink)
{
    auto* data = new platform::BlockDataObject;
    // The address ends at the first line break, so "ignored" must reach neither the history nor
    // the file's attribute.
    data->Add(Format("UniformResourceLocator"), std::string("https://example.org/a?b=1\r\nignored") + '\0');
    const auto drops = SaveAndRead(Drop(data, TMDropTypes() << dtURL));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].origin, "https://example.org/a?b=1");
    EXPECT_EQ(drops[0].target, "Notes");
    EXPECT_EQ(drops[0].folder, Target().string());
    ASSERT_EQ(drops[0].paths.size(), 1u);
    EXPECT_EQ(drops[0].paths[0].path, (Target() / "example.org.url").string());
    EXPECT_EQ(drops[0].paths[0].size, static_cast<std::int64_t>(fs::file_size(drops[0].paths[0].path)));
    EXPECT_EQ(Origin(drops[0].paths[0].path), "https://example.org/a?b=1");
}

TEST_F(DropRecordingTest, AnHtmlSelectionIsRecordedWithItsPageAddress)
{
    const std::string html = "<html><head><title>T</title></head><body>x</body></html>";
    const auto header = [](std::size_t start, std::size_t end) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n"
                      "SourceURL:https://pages.example/p\r\n",
                      start, end, start, end);
        return std::string(text);
    };
    // The offsets are printed ten digits wide, so the header is as long with zeros as with the
    // real numbers: 140 bytes here, which puts StartHTML at 140.
    const std::size_t start = header(0, 0).size();
    const std::string block = header(start, start + html.size()) + html;
    auto* data = new platform::BlockDataObject;
    data->Add(Format("HTML Format"), block + '\0');
    const auto drops = SaveAndRead(Drop(data, TMDropTypes() << dtHTML));
    ASSERT_EQ(drops.size(), 1u) << "written: " << outcome_.written.size() << " " << outcome_.failure;
    EXPECT_EQ(drops[0].origin, "https://pages.example/p");
    EXPECT_EQ(drops[0].paths.at(0).path, (Target() / "T.htm").string());
    EXPECT_EQ(Origin(drops[0].paths.at(0).path), "https://pages.example/p");
}

TEST_F(DropRecordingTest, AFolderIsOnePathFingerprintedByWhatItHolds)
{
    fs::create_directories(Sources() / "box" / "inner");
    WriteFileBytes(Sources() / "box" / "inner" / "a.bin", std::string(1000, 'a'));
    WriteFileBytes(Sources() / "box" / "b.bin", std::string(24, 'b'));
    WriteFileBytes(Sources() / "c.txt", "c");
    auto* data = new platform::BlockDataObject;
    data->Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "box").string(), (Sources() / "c.txt").string()}));
    const auto drops = SaveAndRead(Drop(data, TMDropTypes() << dtFiles));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].origin, "");
    ASSERT_EQ(drops[0].paths.size(), 2u);
    EXPECT_EQ(drops[0].paths[0].path, (Target() / "box").string());
    // A folder's size is the sum of the files below it at any depth: 1000 bytes of inner/a.bin and
    // 24 of b.bin.
    EXPECT_EQ(drops[0].paths[0].size, 1024);
    EXPECT_EQ(drops[0].paths[1].size, 1);
}

TEST_F(DropRecordingTest, NothingIsRecordedWhileTheHistoryIsOff)
{
    WriteFileBytes(Sources() / "c.txt", "c");
    auto* data = new platform::BlockDataObject;
    data->Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "c.txt").string()}));
    data->Add(Format("UniformResourceLocator"), std::string("https://example.org/") + '\0');
    EXPECT_TRUE(SaveAndRead(Drop(data, TMDropTypes() << dtFiles << dtURL), false).empty());
    EXPECT_EQ(Origin((Target() / "example.org.url").string()), "https://example.org/") << "files are marked all the same";
    EXPECT_EQ(outcome_.written.size(), 2u) << "the drop itself is saved";
    EXPECT_FALSE(fs::exists(history_));
}

TEST_F(DropRecordingTest, ADamagedHistoryDoesNotStopTheDrop)
{
    // An SQLite database starts with a fixed signature, which this run of 'x' lacks, so the file
    // can't be opened as a history. The drop must then appear in a readable history under the same
    // name.
    WriteFileBytes(history_, std::string(4096, 'x'));
    WriteFileBytes(Sources() / "c.txt", "c");
    auto* data = new platform::BlockDataObject;
    data->Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "c.txt").string()}));
    const auto drops = SaveAndRead(Drop(data, TMDropTypes() << dtFiles));
    EXPECT_TRUE(outcome_.saved);
    ASSERT_EQ(drops.size(), 1u) << "a new history takes the drop";
}

TEST_F(DropRecordingTest, OnAFileSystemWithoutUserAttributesTheDropIsSavedUnmarked)
{
    ScratchVfat fat(ScratchVfat::Driver::KernelOrFuse);
    if (!fat.Mounted())
        GTEST_SKIP() << "no vfat file system can be mounted here (needs root or FUSE)";
    auto* data = new platform::BlockDataObject;
    data->Add(Format("UniformResourceLocator"), std::string("https://example.org/") + '\0');
    // Built by hand because Drop() aims at Target(), while this drop has to land on the mounted
    // vfat.
    DropSnapshot drop{HoldDataObject(data), TMDropTypes() << dtURL, {"Fat", fat.Root().string(), 0, ""}, nullptr};
    const auto drops = SaveAndRead(std::move(drop));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].paths.at(0).path, (fat.Root() / "example.org.url").string());
    EXPECT_EQ(Origin(drops[0].paths[0].path), "-");
    EXPECT_TRUE(outcome_.boxes.empty() && outcome_.failure.empty());
}

TEST(HistoryFileOfTheProcess, LivesBesideAGivenSettingsFile)
{
    TempFolder temp;
    // The settings file name is shared by the whole process, so the test resets it at the end;
    // otherwise later tests would see a path in a deleted folder.
    SetSettingsFile((temp.Path() / "my.ini").string());
    // The ".ini" ending is replaced, not added to: my.ini gives my.history.sqlite3.
    EXPECT_EQ(HistoryFileName(), (temp.Path() / "my.history.sqlite3").string());
    SetSettingsFile("");
}

}  // namespace
