// Notifications after a drop, sent to stand-ins for the notification server and the file
// manager on a private session bus.
#include "app/DropNotifier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QTest>

#include "support/NotificationsStandIn.h"
#include "support/PrivateSessionBus.h"
#include "support/WaitUntil.h"

namespace {

class DropNotifierTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus_ = new PrivateSessionBus;
        ASSERT_FALSE(bus_->Address().isEmpty());
        server_ = new QDBusConnection(QDBusConnection::connectToBus(QString::fromUtf8(bus_->Address()), "server"));
        notifications_ = new NotificationsStandIn;
        fileManager_ = new FileManagerStandIn;
        ASSERT_TRUE(server_->registerObject("/org/freedesktop/Notifications", notifications_, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server_->registerObject("/org/freedesktop/FileManager1", fileManager_, QDBusConnection::ExportAllSlots));
    }
    static void TearDownTestSuite()
    {
        delete bus_;
    }
    void SetUp() override
    {
        Register("org.freedesktop.Notifications");
        Register("org.freedesktop.FileManager1");
        notifications_->capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        notifications_->holdCapabilities = false;
        notifications_->capabilityCalls = 0;
        notifications_->shown.clear();
        fileManager_->shownItems.clear();
    }
    void TearDown() override
    {
        server_->unregisterService("org.freedesktop.Notifications");
        server_->unregisterService("org.freedesktop.FileManager1");
    }
    // A function of its own returning void, as ASSERT_TRUE requires. A failure ends only this
    // function, not the test that called it.
    static void Register(const char* name) { ASSERT_TRUE(server_->registerService(QString::fromLatin1(name))); }

    static DropSummary Drop(std::vector<std::string> paths)
    {
        return {std::move(paths), QStringLiteral("文本"), QStringLiteral("~/Notes")};
    }
    // Says, as the server does, that the user chose an action of notification id.
    static void Invoke(uint id, const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                         "ActionInvoked");
        signal << id << action;
        // Goes out as a signal on the server's connection, so it reaches the notifier only if that
        // has subscribed to it.
        server_->send(signal);
    }

    static inline PrivateSessionBus* bus_ = nullptr;
    static inline QDBusConnection* server_ = nullptr;
    static inline NotificationsStandIn* notifications_ = nullptr;
    static inline FileManagerStandIn* fileManager_ = nullptr;
};

TEST_F(DropNotifierTest, NamesTheFileAndTheTargetWithActionsAndUrls)
{
    DropNotifier notifier(nullptr);
    notifier.Notify(Drop({"/t/a b.txt"}));
    // Notify does not wait for the server, so the result appears only while events are being
    // processed.
    WAIT_UNTIL(notifications_->shown.size() == std::size_t(1), 10000);
    const ShownNotification& shown = notifications_->shown[0];
    EXPECT_EQ(shown.summary, "已保存 a b.txt");
    EXPECT_EQ(shown.body, "到 文本（~/Notes）");
    // The list holds pairs of key and label. The key is what ActionInvoked sends back, so
    // "show-in-folder" here must match the one used with Invoke.
    EXPECT_EQ(shown.actions, (QStringList{"default", "打开", "open", "打开", "show-in-folder", "在文件夹中显示"}));
    // The summary shows the name as it is, while the URL escapes the space as %20.
    EXPECT_EQ(shown.hints.value("x-kde-urls").toStringList(), QStringList{"file:///t/a%20b.txt"});
}

TEST_F(DropNotifierTest, SeveralFilesAreCountedAndAServerWithoutActionsGetsNone)
{
    // Without "actions" in the capabilities, the notification must carry no buttons.
    notifications_->capabilities = {QStringLiteral("body")};
    DropNotifier notifier(nullptr);
    notifier.Notify(Drop({"/t/a", "/t/b"}));
    // Called before any events are processed, so the answer to the first question cannot have
    // arrived. Both drops must wait on that one question.
    notifier.Notify(Drop({"/t/c"}));
    WAIT_UNTIL(notifications_->shown.size() == std::size_t(2), 10000);
    EXPECT_EQ(notifications_->shown[0].summary, "已保存 2 个文件");
    EXPECT_TRUE(notifications_->shown[0].actions.isEmpty());
    EXPECT_EQ(notifications_->capabilityCalls, 1) << "asked once";
}

TEST_F(DropNotifierTest, ShowInFolderAsksTheFileManagerForTheSavedItems)
{
    DropNotifier notifier(nullptr);
    notifier.Notify(Drop({"/t/caf\xe9", "/t/b"}));  // not UTF-8: the URI carries the name's bytes
    WAIT_UNTIL(notifications_->shown.size() == std::size_t(1), 10000);
    QCoreApplication::processEvents();  // the notification's id has come back

    // Sent first because signals from one connection arrive in order: the unknown id has been
    // dealt with by the time the next signal opens the folder.
    Invoke(99, "show-in-folder");  // not ours
    Invoke(1, "show-in-folder");
    WAIT_UNTIL(fileManager_->shownItems.size() == std::size_t(1), 10000);
    // The byte 0xe9 is escaped as %E9. Going through a Unicode string would change it and name a
    // file that does not exist.
    EXPECT_EQ(fileManager_->shownItems[0], (QStringList{"file:///t/caf%E9", "file:///t/b"}));
}

TEST_F(DropNotifierTest, ASilentServerNeverHoldsTheCaller)
{
    notifications_->holdCapabilities = true;
    DropNotifier notifier(nullptr);
    notifier.Notify(Drop({"/t/a"}));
    // Notify has returned while the server still owes its answer.
    WAIT_UNTIL(notifications_->capabilityCalls == 1, 10000);
    EXPECT_TRUE(notifications_->shown.empty());

    notifications_->Release(*server_);
    WAIT_UNTIL(notifications_->shown.size() == std::size_t(1), 10000);
}

TEST_F(DropNotifierTest, WithoutAServerNothingIsSentAndTheNextDropAsksAgain)
{
    server_->unregisterService("org.freedesktop.Notifications");
    DropNotifier notifier(nullptr);
    notifier.Notify(Drop({"/t/a"}));
    QTest::qWait(0);
    // Waits for the failed attempt to be over. If the service came back sooner, the first drop
    // could still get through.
    WAIT_UNTIL(!notifier.findChild<QDBusPendingCallWatcher*>(), 10000);
    EXPECT_EQ(notifications_->capabilityCalls, 0);

    Register("org.freedesktop.Notifications");
    notifier.Notify(Drop({"/t/b"}));
    WAIT_UNTIL(notifications_->shown.size() == std::size_t(1), 10000);
    // The first one shown is for b: the drop told of while there was no server is not kept for
    // later.
    EXPECT_EQ(notifications_->shown[0].summary, "已保存 b");
}

// A basket that never tells of a drop never joins the bus for it.
TEST_F(DropNotifierTest, JoinsTheBusOnTheFirstDropToTellOfAndOnlyThen)
{
    int joined = 0;
    // The notifier is handed a function and not a connection, so the test can count when and how
    // often it is called.
    DropNotifier notifier(nullptr, [&joined] {
        ++joined;
        return QDBusConnection::sessionBus();
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(joined, 0);

    notifier.Notify(Drop({"/t/a"}));
    notifier.Notify(Drop({"/t/b"}));
    WAIT_UNTIL(notifications_->shown.size() == std::size_t(2), 10000);
    EXPECT_EQ(joined, 1);
    // The actions' signals were subscribed to when the bus was joined.
    QCoreApplication::processEvents();
    // Id 1 belongs to the first drop. The folder opens only if joining late still subscribed to
    // the signal.
    Invoke(1, "show-in-folder");
    WAIT_UNTIL(fileManager_->shownItems.size() == std::size_t(1), 10000);
}

}  // namespace
