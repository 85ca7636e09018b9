#pragma once
// A D-Bus call sent at once and waited for later on any thread, without an event loop there:
// the reply arrives on the bus's own thread, and the wait stops as soon as it is in or the
// waiter is cancelled, so nobody is held for the call's whole timeout.
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <chrono>
#include <functional>
#include <optional>

namespace platform {

class PendingDBusCall {
public:
    // Sends call on the session bus; the bus gives up after timeout with an error reply.
    PendingDBusCall(const QDBusMessage& call, std::chrono::milliseconds timeout);

    // Whether the reply (or the bus's error) is in.
    bool Finished() const;
    // The reply once it is in; nothing when cancelled() turned true first (asked every 20 ms).
    std::optional<QDBusMessage> Wait(const std::function<bool()>& cancelled) const;

private:
    QDBusPendingCall call_;
};

}  // namespace platform
