// The basket's history: what its drops record, and undoing them into the trash from the menu.
#include "app/shelf/BasketHistory.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/BackgroundSaves.h"
#include "app/BasketU.h"
#include "platform/posix/Environment.h"
#include "settings/SettingsPath.h"
#include "support/FakeDataObject.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

// Runs a real basket against private folders: its settings, its one target and the trash all lie
// under temp_.
class BasketHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trash is found through XDG_DATA_HOME, so it is redirected to keep undone files out
        // of the user's own trash.
        previousData_ = platform::EnvironmentValue("XDG_DATA_HOME");
        ::setenv("XDG_DATA_HOME", (temp_.Path() / "data").c_str(), 1);
        fs::create_directories(temp_.Path() / "data");
        fs::create_directories(notes_);
        SetSettingsFile(settings_.string());
    }
    void TearDown() override
    {
        SetSettingsFile("");
        // An empty saved value is treated as unset.
        previousData_.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", previousData_.c_str(), 1);
    }

    // Writes the settings and then builds the basket from them. The extra lines go last, so they
    // land in the [Basket] section. The stream is a temporary that closes at the end of its
    // statement, which puts the file on disk before the basket reads it.
    void Show(const std::string& basketSection = "")
    {
        std::ofstream(settings_, std::ios::binary)
            << "[Targets]\nTarget_0=Notes\n[Target_0]\nPath=" + notes_.string() + "\n[Basket]\n" + basketSection;
        basket_ = std::make_unique<TBasketDlg>();
        basket_->show();
    }

    // Drops a text on the basket as the window system would and waits for the background save to
    // end. The clipboard format calls for a closing NUL. Events still posted are delivered at the
    // end, so that the basket has taken in the result. A failed wait returns only from this
    // helper, so callers that depend on it wrap it in ASSERT_NO_FATAL_FAILURE.
    void DropText(const std::string& text)
    {
        FakeDataObject data;
        data.Add(CF_TEXT, text + '\0');
        basket_->moddSimpleDrop(basket_->modd, &data, 0, {0, 0}, nullptr, TMDropTypes{dtText});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !basket_->Saves->Saving(); }, 20000));
        QCoreApplication::sendPostedEvents();
    }

    // A shortcut reaches the basket only once it is the active window: a key before that is lost.
    void PressOnTheActiveBasket(Qt::Key key)
    {
        basket_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(basket_.get(), 20000));
        QTest::keyClick(basket_.get(), key, Qt::ControlModifier);
    }

    fs::path Trash() const { return temp_.Path() / "data" / "Trash"; }
    // The history's name comes from the settings file's: s.ini gives s.history.sqlite3 in the same
    // folder.
    std::string History() const { return (temp_.Path() / "s.history.sqlite3").string(); }

    // The order of the members matters: the two paths below are built from temp_, and basket_,
    // declared last, is destroyed before the folder is removed.
    TempFolder temp_;
    fs::path settings_ = temp_.Path() / "s.ini";
    fs::path notes_ = temp_.Path() / "notes";
    std::string previousData_;
    std::unique_ptr<TBasketDlg> basket_;
};

TEST_F(BasketHistoryTest, DropsAreRecordedBesideTheSettings)
{
    Show();
    ASSERT_NO_FATAL_FAILURE(DropText("first"));
    ASSERT_NO_FATAL_FAILURE(DropText("second"));
    basket_.reset();  // the writer is done with them once the basket is gone
    // Recent lists the newest drop first, so "second" is at index 0.
    const auto drops = DropHistory(History()).Recent(5);
    ASSERT_TRUE(drops);
    ASSERT_EQ(drops->size(), 2u);
    EXPECT_EQ(drops->at(0).paths.at(0).path, (notes_ / "second.txt").string());
    EXPECT_EQ(drops->at(1).paths.at(0).path, (notes_ / "first.txt").string());
    EXPECT_EQ(drops->at(0).target, "Notes");
}

TEST_F(BasketHistoryTest, UndoTrashesTheLastDropThenTheOneBeforeAndKeepsChangedFiles)
{
    Show();
    DropText("first");
    DropText("second");
    // Dropped last, so it is the first one that undo comes to.
    DropText("changed");
    // Changed after the drop: same size, another time.
    const fs::path changed = notes_ / "changed.txt";
    struct timeval times[2] = {{1'000'000, 0}, {1'000'000, 0}};
    ASSERT_EQ(::utimes(changed.c_str(), times), 0);
    MessageBoxRecorder boxes;

    // The drop counts as undone although its file stays: the next undo moves on to "second", and
    // the loop at the end finds all three marked.
    basket_->miUndo->trigger();
    EXPECT_TRUE(fs::exists(changed)) << "a changed file stays";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find(changed.string()), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_FALSE(fs::exists(Trash() / "files" / "changed.txt"));

    boxes.Clear();
    basket_->miUndo->trigger();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(fs::exists(notes_ / "second.txt"));
    // The saved text ends in a line break that the drop did not have.
    EXPECT_EQ(ReadFileBytes(Trash() / "files" / "second.txt"), "second\r\n");
    const std::string info = ReadFileBytes(Trash() / "info" / "second.txt.trashinfo");
    EXPECT_NE(info.find("Path=" + (notes_ / "second.txt").string()), std::string::npos) << info;
    EXPECT_TRUE(fs::exists(notes_ / "first.txt")) << "one drop a time";

    basket_->miUndo->trigger();
    EXPECT_TRUE(fs::exists(Trash() / "files" / "first.txt"));
    // The fourth undo finds three drops already undone and has nothing left to take.
    basket_->miUndo->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "没有可以撤销的保存。");

    const auto drops = DropHistory(History()).Recent(5);
    ASSERT_TRUE(drops);
    for (const DropRecord& drop : *drops)
        EXPECT_TRUE(drop.undone) << drop.paths.at(0).path;
}

// The drop just saved is the one undone, even while its record still waits for another basket
// that holds the history. The other basket lets go a moment after the undo began.
TEST_F(BasketHistoryTest, AnUndoRightAfterADropUndoesThatDrop)
{
    Show();
    ASSERT_NO_FATAL_FAILURE(DropText("first"));
    // The first record must be on disk before the lock is taken, or it would be held up along with
    // the second. A history that cannot be read yet counts as empty.
    WAIT_UNTIL(DropHistory(History()).Recent(1).value_or(std::vector<DropRecord>{}).size() == 1, 20000);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(History().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, not at the first write, so the record of the next
    // drop has to wait.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_NO_FATAL_FAILURE(DropText("second"));

    // A thread of its own lets go of the lock, because the undo below keeps the test's thread busy
    // while it waits.
    std::thread lettingGo([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    basket_->miUndo->trigger();
    lettingGo.join();
    EXPECT_FALSE(fs::exists(notes_ / "second.txt")) << "the drop just saved is undone";
    // Without waiting, undo would have found "first" as the newest record and trashed that file.
    EXPECT_TRUE(fs::exists(notes_ / "first.txt"));
}

TEST_F(BasketHistoryTest, WithTheHistoryOffNothingIsRecordedAndUndoSaysSo)
{
    Show("KeepHistory=0\n");
    DropText("unrecorded");
    MessageBoxRecorder boxes;
    basket_->miUndo->trigger();
    EXPECT_TRUE(fs::exists(notes_ / "unrecorded.txt"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("没有记录保存历史"), std::string::npos);
    // With the basket gone, nothing can still create the history file after the check.
    basket_.reset();
    EXPECT_FALSE(fs::exists(History()));
}

TEST_F(BasketHistoryTest, CtrlZOnTheBasketUndoes)
{
    Show();
    DropText("keyed");
    // At once: the undo itself waits for the drop just saved to be recorded.
    ASSERT_NO_FATAL_FAILURE(PressOnTheActiveBasket(Qt::Key_Z));
    // The file's arrival in the trash is the sign that the shortcut worked, so the test polls for
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(Trash() / "files" / "keyed.txt"); }, 5000));
    EXPECT_FALSE(fs::exists(notes_ / "keyed.txt"));
}

TEST_F(BasketHistoryTest, CtrlCOnTheBasketCopiesTheLastDropsFiles)
{
    Show();
    DropText("copied");
    ASSERT_NO_FATAL_FAILURE(PressOnTheActiveBasket(Qt::Key_C));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The path goes in without percent-encoding, so the temporary folder's name must need none.
    const QByteArray uri = "file://" + QByteArray::fromStdString((notes_ / "copied.txt").string());
    // The two formats differ in layout: the GNOME one starts with the word copy and has no line
    // end after the last address, while a URI list ends each line with CR LF.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + uri);
    EXPECT_EQ(data->data("text/uri-list"), uri + "\r\n");
}

}  // namespace
