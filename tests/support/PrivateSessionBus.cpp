/*
 * Runs the daemon as a foreground child and takes its address from the first line it prints. Make
 * one before the process first connects to the session bus, as the address is read from the
 * environment then.
 */
#include "PrivateSessionBus.h"

#include <QString>
#include <QStringList>

PrivateSessionBus::PrivateSessionBus()
{
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForReadyRead(10000))
        return;
    address_ = daemon_.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
}

PrivateSessionBus::~PrivateSessionBus()
{
    daemon_.kill();
    daemon_.waitForFinished();
}
