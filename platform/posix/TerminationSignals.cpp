/*
 * Turns termination signals into an orderly exit of the Qt event loop. The handler writes a byte
 * to a pipe; a socket notifier on the loop's thread reads it, runs the callback and asks the loop
 * to exit.
 */
#include "platform/posix/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the loop hears of it through the pipe.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void QuitOnTerminationSignals(std::function<void()> beforeQuit)
{
    // A call after a successful one returns here and its callback is dropped. O_NONBLOCK keeps the
    // handler from blocking on a full pipe and lets the draining read below end.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [beforeQuit = std::move(beforeQuit)] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        if (beforeQuit)
            beforeQuit();
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : platform::TerminationSignals)
        ::sigaction(sig, &action, nullptr);
}
