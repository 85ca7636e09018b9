#pragma once
// `dropbasket paste [OPTIONS]`: the clipboard saved from the command line as a paste on the
// basket would save it. Needs a display for the clipboard, which only its reader child talks
// to; the saving maps no display library.

extern const char kPasteUsage[];

// args are the words after "paste". Prints each saved file's full path on standard output, each
// file not saved and message boxes on standard error. Exit code 0 when something was saved and
// no file was left unsaved, 1 otherwise (an empty clipboard, nothing usable, a failed save, no
// display), 2 for a bad command line.
int RunPasteCommand(int argc, char** argv);
