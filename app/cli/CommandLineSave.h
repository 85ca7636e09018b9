#pragma once
// The command line's second half of a drop, shared by `drop` and `paste`: the gathered drop saved
// by the worker queue while the calling thread shows a one-line progress display on a terminal,
// then the results printed and turned into the exit status.
#include <string>

#include "app/saving/DropSnapshot.h"

// Catches SIGINT, SIGTERM and SIGHUP for its lifetime, from before the drop is gathered: the first
// one cancels the save, a second one ends the program at once with 128 + that signal. The
// previous handlers come back afterwards.
class CommandLineSignals {
public:
    CommandLineSignals();
    ~CommandLineSignals();
    CommandLineSignals(const CommandLineSignals&) = delete;
    CommandLineSignals& operator=(const CommandLineSignals&) = delete;
    // The first signal caught; 0 for none.
    static int Caught();
};

// Saves drop with a CommandLineSignals held by the caller. Prints each saved file's full path on
// standard output as it is written, each file not saved, the steps' boxes and what ended the drop
// on standard error, each line starting with command. Paths go out as their bytes when piped and
// escaped as `ls` shows them on a terminal. Returns the exit status: 0 when everything the drop's
// rules call for was saved, 1 otherwise, 128 + the signal when one cancelled the save.
int SaveAndReport(const std::string& command, DropSnapshot drop);
