#pragma once
// Ending the process while a detached worker (the update check) may still be inside libcurl or
// the TLS library: their exit-time cleanup, run by static destructors and atexit handlers, would
// free state under the worker. So the process ends without those; what must still happen at the
// end registers itself with std::at_quick_exit.

// Flushes standard output and error, then ends the process with code.
[[noreturn]] void EndProcess(int code);
