#pragma once
// `dropbasket check-update [--update-url URL]`: one update check without a window.

extern const char kCheckUpdateUsage[];

// Prints "newer: V" or "not newer: V" (V the version the page lists, 0,00,0,00 when it lists
// none); exit code 0 when newer, 1 when not, 2 for a bad command line.
// args are the words after "check-update". Needs a QCoreApplication.
int RunCheckUpdate(int argc, char** argv);
