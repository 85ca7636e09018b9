// A drag's portal key: made through the portal's FileTransfer service with the files, offered only
// when the portal made it, and stopped when the drag's data goes.
#include "app/shelf/PortalTransfer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QMimeData>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <future>
#include <memory>

#include "support/PrivateSessionBus.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Keeps what each call handed over for the tests to read. Its slots run on the test's thread, so
// the fields need no lock, but they change only while that thread processes events.
class FileTransferStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileTransfer")
public:
    bool refuse = false;
    QVariantMap options;
    QStringList added;    // the files behind the descriptors handed over
    QStringList stopped;

public slots:
    QString StartTransfer(const QVariantMap& given)
    {
        options = given;
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no"));
            return {};
        }
        // A fixed key, so that the tests can find the same text again in the drag's data, in the
        // added files and in the stop call.
        return QStringLiteral("key-7");
    }
    void AddFiles(const QString& key, const QList<QDBusUnixFileDescriptor>& fds, const QVariantMap&)
    {
        // The link under /proc/self/fd leads from a descriptor back to its file's path. It has to
        // be read during the call, while the message still holds the descriptors open. An entry
        // looks like "key-7=/some/folder/a.txt".
        for (const QDBusUnixFileDescriptor& fd : fds)
            added << key + "=" + QString::fromStdString(fs::read_symlink("/proc/self/fd/" + std::to_string(fd.fileDescriptor())).string());
    }
    void StopTransfer(const QString& key) { stopped << key; }
};

class PortalTransfer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt must know this list type before a call carrying it can be packed or matched to the
        // AddFiles slot, so it is registered before the first test.
        qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
        bus_ = new PrivateSessionBus;
        ASSERT_FALSE(bus_->Address().isEmpty());
    }
    static void TearDownTestSuite() { delete bus_; }

    // The portal on a connection of its own, as another process would be.
    void Serve()
    {
        // Called by the tests that want a portal; until then nobody owns the service's name on the
        // bus, which is how a missing portal is tried.
        portal_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(bus_->Address()), QStringLiteral("portal")));
        ASSERT_TRUE(portal_->registerService(QStringLiteral("org.freedesktop.portal.Documents")));
        ASSERT_TRUE(portal_->registerObject(QStringLiteral("/org/freedesktop/portal/documents"), &standIn_,
                                            QDBusConnection::ExportAllSlots));
    }
    void TearDown() override
    {
        // Set only if the test called Serve. The object and the name are withdrawn while the
        // connection still stands; then the connection's name is given up, so the next Serve opens
        // a new one and a test without Serve finds no portal.
        if (portal_) {
            portal_->unregisterObject(QStringLiteral("/org/freedesktop/portal/documents"));
            portal_->unregisterService(QStringLiteral("org.freedesktop.portal.Documents"));
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        }
    }

    static PrivateSessionBus* bus_;
    FileTransferStandIn standIn_;
    // Empty until Serve; held by pointer because a QDBusConnection cannot be made without naming a
    // connection.
    std::unique_ptr<QDBusConnection> portal_;
    TempFolder temp_;
};

PrivateSessionBus* PortalTransfer::bus_ = nullptr;

// The drag's data made as a drag makes it: the calls block, so on another thread, while this one
// lets the stand-in answer.
std::unique_ptr<QMimeData> Made(const std::vector<std::string>& paths)
{
    QThread* here = QThread::currentThread();
    auto making = std::async(std::launch::async, [&paths, here] {
        QMimeData* data = DragMimeDataWithPortalKey(paths);
        // An object can be pushed to another thread only from the one it belongs to, so the worker
        // does this before returning. The test's thread then owns the data and may destroy it.
        data->moveToThread(here);
        return data;
    });
    while (making.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return std::unique_ptr<QMimeData>(making.get());
}

TEST_F(PortalTransfer, TheKeyHoldsTheFilesAndStopsWithTheDrag)
{
    ASSERT_NO_FATAL_FAILURE(Serve());
    const fs::path a = temp_.Path() / "a.txt", b = temp_.Path() / "b c.png";
    WriteFileBytes(a, "a");
    WriteFileBytes(b, "b");
    std::unique_ptr<QMimeData> data = Made({a.string(), b.string()});
    EXPECT_EQ(data->data("application/vnd.portal.filetransfer"), "key-7");
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    // Autostop is turned off so that the key outlives the first retrieval of the files; ending it
    // is then up to the drag's data.
    EXPECT_EQ(standIn_.options.value("autostop"), QVariant(false));
    EXPECT_EQ(standIn_.added, (QStringList{"key-7=" + QString::fromStdString(a.string()),
                                           "key-7=" + QString::fromStdString(b.string())}));
    EXPECT_TRUE(standIn_.stopped.isEmpty());
    data.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !standIn_.stopped.isEmpty(); }, 5000));
    EXPECT_EQ(standIn_.stopped, QStringList{"key-7"});
}

// The first drag is made before Serve, with no portal on the bus, and the second with one that
// refuses. Neither may offer a key, and the first is checked to still carry its plain URI list.
TEST_F(PortalTransfer, NoKeyIsOfferedWhenThePortalRefusesOrIsNotThere)
{
    const fs::path a = temp_.Path() / "a.txt";
    WriteFileBytes(a, "a");
    std::unique_ptr<QMimeData> absent = Made({a.string()});
    EXPECT_FALSE(absent->hasFormat("application/vnd.portal.filetransfer"));
    EXPECT_TRUE(absent->hasFormat("text/uri-list"));

    ASSERT_NO_FATAL_FAILURE(Serve());
    standIn_.refuse = true;
    std::unique_ptr<QMimeData> refused = Made({a.string()});
    EXPECT_FALSE(refused->hasFormat("application/vnd.portal.filetransfer"));
}

}  // namespace

#include "PortalTransfer_test.moc"
