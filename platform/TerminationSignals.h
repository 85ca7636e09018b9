#pragma once
// A logout or `kill` ends the program through its message loop rather than on the spot, so the
// forms are destroyed and private temporary files removed, as on any other way out.

// Installs handlers for SIGTERM, SIGINT and SIGHUP that end the running event loop with code 0.
// Call once, after the application object exists.
void QuitOnTerminationSignals();
