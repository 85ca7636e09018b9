// A stand-in for the portal's document service on a private session bus; drags and the clipboard
// offering only the portal's key hand over the files it names.
#include "platform/x11/PortalFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDateTime>
#include <QMimeData>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <future>

#include "app/gathering/GatherDrop.h"
#include "app/gathering/Paste.h"
#include "app/saving/DropQueue.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/x11/MimeDataObject.h"
#include "platform/winapi/ShellDrop.h"
#include "support/PrivateSessionBus.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Gives the files of key "key-1" once, as the portal does; never answers for "silent"; any
// other key is an error.
class DocumentsStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileTransfer")
public:
    // What the next good call hands over; giving it away empties it, so each test needs it filled
    // again.
    QStringList files;
    int calls = 0;
    // Calls with the key "silent" are counted here and not in calls, so a test can tell that a
    // request has arrived though no answer goes out.
    int silentCalls = 0;

public slots:
    QStringList RetrieveFiles(const QString& key, const QVariantMap&)
    {
        if (key == QStringLiteral("silent")) {
            // With the reply marked as delayed, Qt sends nothing when the slot returns, so the
            // empty list below does not reach the caller and its call stays open.
            setDelayedReply(true);  // and never answered
            ++silentCalls;
            return {};
        }
        ++calls;
        // The empty list counts as a bad key too: a second request for "key-1" gets the error,
        // which is how a repeated call would show up in a test.
        if (key != QStringLiteral("key-1") || files.isEmpty()) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Invalid transfer key"));
            return {};
        }
        // Returns the list and leaves an empty one behind in a single step, which makes the key
        // good for one call.
        return std::exchange(files, {});
    }
};

class PortalFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus_ = new PrivateSessionBus;
        const QByteArray address = bus_->Address();
        ASSERT_FALSE(address.isEmpty());
        QDBusConnection portal = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("portal"));
        ASSERT_TRUE(portal.registerService(QStringLiteral("org.freedesktop.portal.Documents")));
        documents_ = new DocumentsStandIn;
        // Exporting the slots makes RetrieveFiles callable, under the interface name given in the
        // class info above.
        ASSERT_TRUE(portal.registerObject(QStringLiteral("/org/freedesktop/portal/documents"), documents_,
                                          QDBusConnection::ExportAllSlots));
    }
    static void TearDownTestSuite()
    {
        delete bus_;
    }

    void SetUp() override
    {
        documents_->calls = 0;
        documents_->silentCalls = 0;
        WriteFileBytes(folder_.Path() / "one.txt", "1");
        WriteFileBytes(folder_.Path() / "two words.txt", "2");
        documents_->files = {QString::fromStdString((folder_.Path() / "one.txt").string()),
                             QString::fromStdString((folder_.Path() / "two words.txt").string())};
    }

    std::vector<std::string> Expected() const
    {
        return {(folder_.Path() / "one.txt").string(), (folder_.Path() / "two words.txt").string()};
    }

    static QDBusConnection Connection() { return QDBusConnection::sessionBus(); }

    TempFolder folder_;
    static PrivateSessionBus* bus_;
    static DocumentsStandIn* documents_;
};

PrivateSessionBus* PortalFiles::bus_ = nullptr;
DocumentsStandIn* PortalFiles::documents_ = nullptr;

// The object is reference counted: the unique_ptr gives up its reference through Release instead
// of deleting the object.
struct Release {
    void operator()(platform::MimeDataObject* object) const { object->Release(); }
};

// The files a drop of the object saves: the file list read here, where the drop comes in, then
// the portal's answer waited for on another thread, as the saving does, while this one lets the
// stand-in answer.
std::vector<std::string> DroppedFiles(platform::MimeDataObject& object)
{
    FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(object.GetData(&fe, &medium)))
        return {};
    // The paths are copied out as strings first, because releasing the medium gives up the memory
    // the handle refers to.
    std::vector<std::string> paths = platform::DropFilePaths(static_cast<HDROP>(medium.hGlobal));
    ReleaseStgMedium(&medium);
    // No request means the list just read is already the answer; with a request, the list must be
    // empty and the files come from the portal.
    const std::shared_ptr<platform::PortalFilesRequest> request = object.PortalFiles();
    if (!request)
        return paths;
    EXPECT_TRUE(paths.empty()) << "listed as no files until the portal has answered";
    // The empty argument passes no cancel check. Capturing request by reference holds because this
    // function does not go on until the future is ready.
    auto waiting = std::async(std::launch::async, [&request] { return request->Wait({}); });
    while (waiting.wait_for(10ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    // A wait that ended without a value becomes an empty list, so callers here cannot tell a
    // refusal from a portal that named no files.
    return waiting.get().value_or(std::vector<std::string>{});
}

struct OfferCase {
    const char* name;
    const char* format;
    // A byte array rather than a C string, so that a key can carry a NUL byte of its own.
    QByteArray key;
    QByteArray uriList;  // empty: none offered
};

class PortalOffers : public PortalFiles, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(PortalOffers, AreTheFilesThePortalNamesAskedForOnce)
{
    QMimeData drag;
    drag.setData(QString::fromLatin1(GetParam().format), GetParam().key);
    if (!GetParam().uriList.isEmpty())
        drag.setData(QStringLiteral("text/uri-list"), GetParam().uriList);
    const std::unique_ptr<platform::MimeDataObject, Release> object(platform::MimeDataObject::Create(drag));
    // Making the object must not use up the key, since a drag may pass over without being dropped
    // and a key is good for one call.
    EXPECT_EQ(documents_->calls, 0);  // not before the drop
    EXPECT_EQ(DroppedFiles(*object), Expected());
    EXPECT_EQ(DroppedFiles(*object), Expected());
    EXPECT_EQ(documents_->calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, PortalOffers,
    ::testing::Values(OfferCase{"OnlyTheKey", "application/vnd.portal.filetransfer", "key-1", {}},
                      OfferCase{"OlderName", "application/vnd.portal.files", "key-1", {}},
                      OfferCase{"KeyEndedByNul", "application/vnd.portal.filetransfer", QByteArray("key-1\0", 6), {}},
                      OfferCase{"UnreadableUris", "application/vnd.portal.filetransfer", "key-1",
                                "file:///nonexistent/sandbox/one.txt\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The URI list names one file while the portal would name two, so the result shows which source
// was used, and the count confirms that the portal was left alone.
TEST_F(PortalFiles, ReadableUrisAreTakenWithoutThePortal)
{
    QMimeData drag;
    drag.setData(QStringLiteral("application/vnd.portal.filetransfer"), "key-1");
    drag.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(QString::fromStdString(Expected()[0])).toEncoded());
    const std::unique_ptr<platform::MimeDataObject, Release> object(platform::MimeDataObject::Create(drag));
    EXPECT_EQ(DroppedFiles(*object), std::vector<std::string>{Expected()[0]});
    EXPECT_EQ(documents_->calls, 0);
}

TEST_F(PortalFiles, AKeyThePortalRefusesGivesNoFileList)
{
    QMimeData drag;
    drag.setData(QStringLiteral("application/vnd.portal.filetransfer"), "stale-key");
    const std::unique_ptr<platform::MimeDataObject, Release> object(platform::MimeDataObject::Create(drag));
    EXPECT_TRUE(DroppedFiles(*object).empty());
    EXPECT_EQ(documents_->calls, 1);
}

// The drop comes in on this thread, which also runs the stand-in: had the drop waited for the
// portal here, the stand-in could not have been called before the drop handler returned.
TEST_F(PortalFiles, ADropIsTakenWithoutWaitingAndSavedOnceThePortalAnswers)
{
    QMimeData drag;
    drag.setData(QStringLiteral("application/vnd.portal.filetransfer"), "key-1");
    const std::unique_ptr<platform::MimeDataObject, Release> object(platform::MimeDataObject::Create(drag));
    object->Open(drag);
    TempFolder target;
    TMDropTypes types;
    types << dtFiles;
    DropSnapshot drop = GatherDrop(object.get(), types, {"t", target.Path().string(), 0, ""});
    // From here on the test uses the snapshot alone: the request for the files travels in
    // drop.portalFiles.
    object->LetGo();
    EXPECT_EQ(documents_->calls, 0) << "the drop was gathered before the portal was called";
    ASSERT_TRUE(drop.portalFiles);

    // The promise is declared before the queue, so it is destroyed after it and the queue's
    // callback has something to set for as long as the queue lives. A promise takes one value, so
    // the callback must come once.
    std::promise<DropOutcome> done;
    auto outcome = done.get_future();
    DropQueue queue([&done](DropOutcome o) { done.set_value(std::move(o)); });
    queue.Add(std::move(drop));
    while (outcome.wait_for(10ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    const DropOutcome saved = outcome.get();
    EXPECT_EQ(documents_->calls, 1);
    EXPECT_TRUE(saved.notSaved.empty());
    // The files keep their own names in the target folder, in the order the portal gave them.
    EXPECT_EQ(saved.written, (std::vector<std::string>{(target.Path() / "one.txt").string(),
                                                      (target.Path() / "two words.txt").string()}));
}

// Gathering the drop cannot report the refusal, because the portal has not been called by then. It
// comes out of the save as one entry in notSaved, whose second part is the reason.
TEST_F(PortalFiles, AKeyThePortalRefusesIsToldWhenTheDropIsSaved)
{
    QMimeData drag;
    drag.setData(QStringLiteral("application/vnd.portal.filetransfer"), "stale-key");
    const std::unique_ptr<platform::MimeDataObject, Release> object(platform::MimeDataObject::Create(drag));
    object->Open(drag);
    TempFolder target;
    TMDropTypes types;
    types << dtFiles;
    DropSnapshot drop = GatherDrop(object.get(), types, {"t", target.Path().string(), 0, ""});
    object->LetGo();
    std::promise<DropOutcome> done;
    auto outcome = done.get_future();
    DropQueue queue([&done](DropOutcome o) { done.set_value(std::move(o)); });
    queue.Add(std::move(drop));
    while (outcome.wait_for(10ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    const DropOutcome saved = outcome.get();
    ASSERT_EQ(saved.notSaved.size(), 1u);
    EXPECT_EQ(saved.notSaved[0].second, "the desktop portal handed over none of the dragged files");
    EXPECT_FALSE(saved.saved);
}

// A portal that takes the call and never answers: cancelling the drop ends the wait for it.
TEST_F(PortalFiles, CancellingTheDropEndsTheWaitForAPortalThatNeverAnswers)
{
    // Made directly from a key, without a drag or a data object, so only the waiting itself is
    // under test.
    const platform::PortalFilesRequest request("silent");
    std::atomic<bool> cancelled{false};
    // The check given to Wait runs on the other thread while this one sets the flag, hence the
    // atomic.
    auto waiting = std::async(std::launch::async, [&] { return request.Wait([&] { return cancelled.load(); }); });
    // Bounds the wait for the call to arrive, so a request that is not sent fails the count below
    // instead of looping forever.
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!documents_->silentCalls && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_EQ(documents_->silentCalls, 1);
    // Still waiting after 100 ms with the flag unset: this shows that the cancelling below ends
    // the wait, and not some earlier failure.
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout) << "no answer came";
    cancelled = true;
    while (waiting.wait_for(10ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    // Cancelling gives no value at all, which differs from an empty list of files.
    EXPECT_FALSE(waiting.get().has_value());
}

// The drag made from the clipboard must carry the portal's key along, since the clipboard offers
// nothing else; the files are then asked for as in any other drop.
TEST_F(PortalFiles, APasteKeepsTheKeyForTheDrop)
{
    QMimeData clipboard;
    clipboard.setData(QStringLiteral("application/vnd.portal.filetransfer"), "key-1");
    const std::unique_ptr<QMimeData> drag = ClipboardDrag(clipboard, QDateTime::currentDateTime());
    const std::unique_ptr<platform::MimeDataObject, Release> object(platform::MimeDataObject::Create(*drag));
    EXPECT_EQ(DroppedFiles(*object), Expected());
}

}  // namespace

#include "PortalFiles_test.moc"
