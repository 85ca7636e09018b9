#include "platform/x11/PendingDBusCall.h"

#include <QDBusConnection>

#include <thread>

namespace platform {

PendingDBusCall::PendingDBusCall(const QDBusMessage& call, std::chrono::milliseconds timeout)
    : call_(QDBusConnection::sessionBus().asyncCall(call, static_cast<int>(timeout.count())))
{
}

bool PendingDBusCall::Finished() const { return call_.isFinished(); }

std::optional<QDBusMessage> PendingDBusCall::Wait(const std::function<bool()>& cancelled) const
{
    // The pending call offers no wait with a limit off its own thread's event loop; a short
    // look keeps a cancel prompt.
    while (!call_.isFinished()) {
        if (cancelled && cancelled())
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return call_.reply();
}

}  // namespace platform
