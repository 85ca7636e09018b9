#pragma once
// A logout or `kill` ends the program through its message loop rather than on the spot, so the
// forms are destroyed and private temporary files removed, as on any other way out.
#include <csignal>
#include <functional>

namespace platform {

// What Ctrl-C, `kill` and a logout send: each ends the program as a cancel, never on the spot.
inline constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace platform

// Installs handlers for the termination signals that end the running event loop with code 0,
// after beforeQuit has run on the loop's thread. Call once, after the application object exists.
void QuitOnTerminationSignals(std::function<void()> beforeQuit = {});
