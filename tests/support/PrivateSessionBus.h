#pragma once
// A dbus-daemon of the test's own, made the process's session bus, for stand-in services.
#include <QByteArray>
#include <QProcess>

class PrivateSessionBus {
public:
    // Starts the daemon; Address() is empty when it did not start.
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const QByteArray& Address() const { return address_; }

private:
    QProcess daemon_;
    QByteArray address_;
};
