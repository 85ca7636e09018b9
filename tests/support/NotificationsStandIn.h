/*
 * Receives calls over D-Bus as slots and keeps what a test needs of them in public members.
 * GetCapabilities can hold its answer back, which lets a test act while a client still waits;
 * Release then sends it.
 */
#pragma once
// Stand-ins for the desktop's notification server and file manager, recording what they are asked.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

struct ShownNotification {
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

class NotificationsStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    bool holdCapabilities = false;  // the answer waits until Release
    int capabilityCalls = 0;
    std::vector<ShownNotification> shown;
    QDBusMessage held;

    // Sends the answer GetCapabilities held back.
    void Release(QDBusConnection& server) { server.send(held.createReply(QVariant(capabilities))); }

public slots:
    QStringList GetCapabilities()
    {
        ++capabilityCalls;
        if (holdCapabilities) {
            // Stops QtDBus from sending the return value below; the saved call is what Release
            // later replies to, with capabilities as they stand by then.
            setDelayedReply(true);
            held = message();
        }
        return capabilities;
    }
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        // The replaced id is ignored, so an update is recorded as a further entry. Ids are the
        // count so far, starting at 1, since the protocol does not allow 0.
        shown.push_back({summary, body, actions, hints});
        return static_cast<uint>(shown.size());
    }
};

class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    std::vector<QStringList> shownItems;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shownItems.push_back(uris); }
};
