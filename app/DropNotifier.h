#pragma once
// Tells the desktop's notification server that a drop was saved, with "Open" and "Show in
// Folder" where the server takes actions. Every call is asynchronous: a missing, slow or silent
// server never holds a drop or the window.
#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <optional>
#include <vector>

#include "app/DropSummary.h"

class DropNotifier : public QObject {
    Q_OBJECT
public:
    explicit DropNotifier(QObject* parent, QDBusConnection bus = QDBusConnection::sessionBus());

    void Notify(const DropSummary& drop);

private slots:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    void AskCapabilities();
    void Send(const DropSummary& drop);
    void ShowInFolder(const std::vector<std::string>& paths);

    QDBusConnection bus_;
    // Learnt once, on the first drop; drops saved meanwhile wait for the answer.
    std::optional<bool> takesActions_;
    bool asking_ = false;
    std::vector<DropSummary> waiting_;
    QHash<uint, std::vector<std::string>> shown_;  // notification id → the paths its actions act on
};
