#pragma once
// `dropbasket check-update [--update-url URL]`: one update check without a window.

extern const char kCheckUpdateUsage[];

// Prints "newer: V" or "not newer: V" (V the version the page lists), or "not newer" when it
// lists none; a page that could not be fetched gives no verdict, only "could not fetch the
// update page: REASON" on standard error. Exit code 0 when newer, 1 when not or on failure, 2
// for a bad command line.
// args are the words after "check-update". Needs a QCoreApplication.
int RunCheckUpdate(int argc, char** argv);
