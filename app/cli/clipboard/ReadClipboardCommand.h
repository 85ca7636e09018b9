#pragma once
// `dropbasket read-clipboard [--primary] [--blocks]`: the child that reads the clipboard for a
// paste with its own X connection (see ClipboardReader). Not meant to be run by hand.

// Writes DragBytes of the clipboard's drag on standard output (nothing when the clipboard is
// empty) and answers 0; with --blocks, the blocks of the drag adapter's data object as the paste
// command saves them (see ClipboardHandover). platform::kOwnerStalledExit as soon as one read has
// waited out the window system's own timeout, without reading further.
int RunReadClipboard(int argc, char** argv);
