// The shelf window: rows newest first, filtering, Esc, and what a row's items do with its files.
#include "app/shelf/ShelfWindow.h"
#include "app/shelf/ShelfModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>
#include <QStyle>
#include <QImage>

#include <filesystem>

#include "platform/posix/Environment.h"
#include "support/FileUrlRecorder.h"
#include "support/PrivateSessionBus.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A file manager on the private bus that records what it is asked to show.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // The URIs of all calls, in the order they came.
    QStringList shown;
public slots:
    // The second argument is the startup id of the D-Bus interface; it is not needed here.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// A save made daysAgo days before the fixed "now", and the text the shelf must show for it.
struct TimeCase {
    const char* name;
    int daysAgo;
    QString expected;
};

class ShelfTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ShelfTime, SaysTodayYesterdayOrTheDate)
{
    // Both times are fixed, so the result does not depend on the day the test runs. The save is at
    // 09:12 and now is 10:00, so one day ago is more than 24 hours back; two days ago falls on
    // 2026-12-29 and gets the full date.
    const QDateTime now(QDate(2026, 12, 31), QTime(10, 0));
    const QDateTime at = QDateTime(QDate(2026, 12, 31).addDays(-GetParam().daysAgo), QTime(9, 12));
    EXPECT_EQ(ShelfWindow::TimeText(at.toMSecsSinceEpoch(), now), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShelfTime,
    ::testing::Values(TimeCase{"today", 0, "09:12"}, TimeCase{"yesterday", 1, "昨天 09:12"},
                      TimeCase{"older", 2, "2026-12-29 09:12"}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives each test a shelf over a history of three drops. In the shelf's order, newest first, row 0
// is gone.txt, whose file no longer exists, row 1 is the pair cat.png and dog.png, and row 2 is
// first.txt. The tests address rows by these numbers, so adding a drop here shifts them.
class Shelf : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", (temp_.Path() / "data").c_str(), 1);
        // The trash lies under XDG_DATA_HOME, so pointing it into the temporary folder keeps the
        // tests away from the user's own trash.
        fs::create_directories(temp_.Path() / "data");
        fs::create_directories(folder_);
        Add("Notes", {"first.txt"}, "");
        Add("Pictures", {"cat.png", "dog.png"}, "https://pics.example/cat");
        Add("Notes", {"gone.txt"}, "");
        // Removed only after it was recorded, so the history names a file that is missing on disk.
        fs::remove(folder_ / "gone.txt");
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    // Writes the files and records them as one drop. Each file holds its own name as content,
    // which lets a test recognise it after it was moved.
    void Add(const std::string& target, const std::vector<std::string>& names, const std::string& origin)
    {
        DropRecord drop{0, NowMs(), target, folder_.string(), {}, origin, "", false};
        for (const auto& name : names) {
            // The file has to exist before SavedPathOf is asked about it.
            WriteFileBytes(folder_ / name, name);
            drop.paths.push_back(SavedPathOf((folder_ / name).string()));
        }
        ASSERT_TRUE(DropHistory(history_).Add(drop));
    }

    // Reads the rows through the view's own model, so sorting and filtering are included. A row
    // reads as name and target, such as "cat.png +1|Pictures".
    QStringList Rows() const
    {
        QStringList rows;
        for (int row = 0; row < shelf_.list->model()->rowCount(); ++row)
            rows << shelf_.list->model()->index(row, ShelfModel::kName).data().toString() + "|" +
                        shelf_.list->model()->index(row, ShelfModel::kTarget).data().toString();
        return rows;
    }

    void Select(int row)
    {
        // Cleared first, so that an action afterwards works on this row alone.
        shelf_.list->selectionModel()->clearSelection();
        shelf_.list->selectionModel()->select(shelf_.list->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The order of these members matters: folder_ and history_ are built from temp_, and shelf_
    // from history_. On destruction the shelf goes first, while its history's folder still exists.
    // The shelf is also constructed before SetUp fills the history, so the tests see rows only
    // after Open.
    TempFolder temp_;
    fs::path folder_ = temp_.Path() / "saved";
    std::string history_ = (temp_.Path() / "h.history.sqlite3").string();
    ShelfWindow shelf_{history_};
};

TEST_F(Shelf, ListsTheDropsNewestFirstAndGreysWhatIsGone)
{
    shelf_.Open(true, QRect(100, 100, 54, 54));
    EXPECT_TRUE(shelf_.isVisible());
    EXPECT_EQ(shelf_.windowTitle(), "最近保存");
    // "+1" stands for the second file of the drop, dog.png.
    EXPECT_EQ(Rows(), (QStringList{"gone.txt|Notes", "cat.png +1|Pictures", "first.txt|Notes"}));
    const QAbstractItemModel* model = shelf_.list->model();
    EXPECT_EQ(model->index(1, 0).data(Qt::ToolTipRole).toString(), "https://pics.example/cat");
    const auto colour = [&](int row) { return model->index(row, 0).data(Qt::ForegroundRole).value<QBrush>().color(); };
    // Compared with the palette's disabled text colour rather than a fixed one, so the check holds
    // under any theme.
    EXPECT_EQ(colour(0), shelf_.palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_NE(colour(1), colour(0));
    EXPECT_FALSE(shelf_.note->isVisible());
}

TEST_F(Shelf, APictureShowsItselfAndAFolderAFolder)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((folder_ / "red.png").string())));
    fs::create_directories(folder_ / "box");
    // Each is recorded as a drop of its own, red.png first. That makes box row 0 and red.png row
    // 1, and moves the three drops of SetUp down to rows 2 to 4.
    for (const char* name : {"red.png", "box"}) {
        DropRecord drop{0, NowMs(), "Pictures", folder_.string(), {SavedPathOf((folder_ / name).string())}, "", "", false};
        ASSERT_TRUE(DropHistory(history_).Add(drop));
    }
    shelf_.Open(true, QRect(100, 100, 54, 54));
    const auto centre = [&](int row) {
        const QIcon icon = shelf_.list->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        const QImage image = icon.pixmap(16, 16).toImage();
        // The middle is taken from the image's real size, since a pixmap asked for at 16 × 16 may
        // come out with another number of pixels.
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    EXPECT_EQ(centre(1), QColor(Qt::red)) << "the picture's thumbnail";
    // Row 4 is first.txt, the oldest drop.
    EXPECT_NE(centre(4), QColor(Qt::red)) << "a text file's icon";
    const QImage folder = shelf_.style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16).toImage();
    EXPECT_EQ(shelf_.list->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(), folder);
}

TEST_F(Shelf, FiltersAsYouTypeByNameTargetAndOrigin)
{
    shelf_.Open(true, QRect(100, 100, 54, 54));
    // The row shows only "cat.png +1", so this match has to come from the recorded paths. The
    // capitals show that case is ignored.
    QTest::keyClicks(shelf_.filter, "DOG");
    EXPECT_EQ(Rows(), QStringList{"cat.png +1|Pictures"}) << "a later name of the drop counts";
    shelf_.filter->clear();
    QTest::keyClicks(shelf_.filter, "notes");
    EXPECT_EQ(Rows(), (QStringList{"gone.txt|Notes", "first.txt|Notes"}));
    shelf_.filter->clear();
    // This text occurs only in the drop's origin, not in a name or target.
    QTest::keyClicks(shelf_.filter, "pics.example");
    EXPECT_EQ(Rows(), QStringList{"cat.png +1|Pictures"});
    shelf_.filter->clear();
    EXPECT_EQ(Rows().size(), 3);
}

TEST_F(Shelf, EscCloses)
{
    shelf_.Open(true, QRect(100, 100, 54, 54));
    // Sent to the filter field, where the user is typing, so the key must reach the window from
    // there.
    QTest::keyClick(shelf_.filter, Qt::Key_Escape);
    EXPECT_FALSE(shelf_.isVisible());
}

TEST_F(Shelf, CopyPutsTheFilesOnTheClipboardAsAFileManagerDoes)
{
    shelf_.Open(true, QRect(100, 100, 54, 54));
    Select(1);
    shelf_.miCopy->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QByteArray cat = "file://" + QByteArray::fromStdString((folder_ / "cat.png").string());
    const QByteArray dog = "file://" + QByteArray::fromStdString((folder_ / "dog.png").string());
    // This format starts with the word copy, then one URL a line with no line break after the
    // last. The URI list below instead ends each line, the last too, with CR LF.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + cat + "\n" + dog);
    EXPECT_EQ(data->data("text/uri-list"), cat + "\r\n" + dog + "\r\n");
}

TEST_F(Shelf, EnterOpensTheRowsFiles)
{
    // Has to exist before the row is activated, so that it catches the URL instead of the desktop
    // opening the file.
    FileUrlRecorder opened;
    shelf_.Open(true, QRect(100, 100, 54, 54));
    Select(2);
    // Emits the view's signal for an activated row directly, so the test does not depend on which
    // key or click the desktop's style uses for it.
    emit shelf_.list->activated(shelf_.list->model()->index(2, 0));
    ASSERT_EQ(opened.opened.size(), 1);
    EXPECT_EQ(opened.opened[0].toLocalFile().toStdString(), (folder_ / "first.txt").string());
}

TEST_F(Shelf, TrashMovesTheFilesToTheTrashAndGreysTheRow)
{
    shelf_.Open(true, QRect(100, 100, 54, 54));
    Select(1);
    shelf_.miTrash->trigger();
    EXPECT_FALSE(fs::exists(folder_ / "cat.png"));
    // The content is the file's name, as Add wrote it, so this shows that the file itself was
    // moved. Both files of the drop must go, hence one check for each.
    EXPECT_EQ(ReadFileBytes(temp_.Path() / "data" / "Trash" / "files" / "dog.png"), "dog.png");
    // The freedesktop trash keeps a .trashinfo file beside each trashed one, which lets file
    // managers restore it.
    EXPECT_TRUE(fs::exists(temp_.Path() / "data" / "Trash" / "info" / "cat.png.trashinfo"));
    // Checked without opening the shelf again: the row must turn grey as part of the action.
    EXPECT_EQ(shelf_.list->model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              shelf_.palette().color(QPalette::Disabled, QPalette::Text));
}

TEST_F(Shelf, RemoveTakesTheRowOutOfTheHistoryAndKeepsTheFiles)
{
    shelf_.Open(true, QRect(100, 100, 54, 54));
    Select(2);
    shelf_.miRemove->trigger();
    EXPECT_EQ(Rows(), (QStringList{"gone.txt|Notes", "cat.png +1|Pictures"}));
    EXPECT_TRUE(fs::exists(folder_ / "first.txt"));
    // Read through a second DropHistory on the same file, so the removal must have reached the
    // database and not just the list on screen. The limit of 10 is above the three drops, so it
    // cuts nothing off.
    EXPECT_EQ(DropHistory(history_).Recent(10)->size(), 2u);
    shelf_.Open(true, QRect(100, 100, 54, 54));
    EXPECT_EQ(Rows().size(), 2) << "gone for good";
}

TEST_F(Shelf, WithTheHistoryOffItSaysSo)
{
    // The database still holds the three drops; with false the shelf must leave them out and show
    // its note instead.
    shelf_.Open(false, QRect(100, 100, 54, 54));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(shelf_.note->isVisible());
    EXPECT_NE(shelf_.note->text().indexOf("没有记录保存历史"), -1);
}

TEST_F(Shelf, ShowInFolderAsksTheFileManagerOrOpensTheFolder)
{
    // Set up before the first request, so that a file manager running on the desktop cannot answer
    // it.
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    shelf_.Open(true, QRect(100, 100, 54, 54));
    Select(2);
    {
        // Nobody owns the file manager's name on the bus yet, so the request fails and the folder
        // is opened instead. The block ends this recorder before the second one starts.
        FileUrlRecorder opened;
        shelf_.miShowInFolder->trigger();
        // The failure arrives over the bus some time later, so the test runs the event loop until
        // the folder is opened, for at most 10 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened.opened.size() == 1; }, 10000));
        EXPECT_EQ(opened.opened[0].toLocalFile().toStdString(), folder_.string()) << "no file manager: the folder";
    }
    FileManagerStandIn manager;
    QDBusConnection bus1 = QDBusConnection::sessionBus();
    // The object is registered before the name, so that whoever finds the name also finds the
    // object behind it.
    ASSERT_TRUE(bus1.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus1.registerService("org.freedesktop.FileManager1"));
    FileUrlRecorder opened;
    shelf_.miShowInFolder->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.shown.size() == 1; }, 10000));
    EXPECT_EQ(manager.shown[0].toStdString(), "file://" + (folder_ / "first.txt").string());
    // Gives a folder opened in addition a chance to show up before the check that none was.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.opened.isEmpty());
    bus1.unregisterService("org.freedesktop.FileManager1");
}

}  // namespace

#include "ShelfWindow_test.moc"
