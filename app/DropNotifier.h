#pragma once
// Tells the desktop's notification server that a drop was saved, with "Open" and "Show in
// Folder" where the server takes actions. Every call is asynchronous: a missing, slow or silent
// server never holds a drop or the window. The bus is joined on the first drop to tell of, so a
// basket that never notifies never waits for it.
#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

#include "app/DropSummary.h"

class DropNotifier : public QObject {
    Q_OBJECT
public:
    using BusSource = std::function<QDBusConnection()>;

    explicit DropNotifier(QObject* parent, BusSource bus = &QDBusConnection::sessionBus);

    void Notify(const DropSummary& drop);

private slots:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    void AskCapabilities();
    void Send(const DropSummary& drop);
    void ShowInFolder(const std::vector<std::string>& paths);
    QDBusConnection& Bus();

    BusSource busSource_;
    std::optional<QDBusConnection> bus_;
    // Learnt once, on the first drop; drops saved meanwhile wait for the answer.
    std::optional<bool> takesActions_;
    bool asking_ = false;
    std::vector<DropSummary> waiting_;
    QHash<uint, std::vector<std::string>> shown_;  // notification id → the paths its actions act on
};
