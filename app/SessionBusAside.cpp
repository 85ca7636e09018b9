/*
 * Opens the shared session bus connection on a thread joined at destruction.
 */
#include "app/SessionBusAside.h"

#include <QDBusConnection>

SessionBusAside::SessionBusAside() : joining_([] { QDBusConnection::sessionBus(); }) {}

SessionBusAside::~SessionBusAside() { joining_.join(); }
