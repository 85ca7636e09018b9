#pragma once
// Saved files handed on as a file manager hands files on, so whatever takes files from one takes
// them from the basket: a drag's data, and the clipboard's.
#include <QByteArray>
#include <string>
#include <vector>

class QMimeData;

// text/uri-list: percent-encoded file:// URIs, each line ended by CR LF.
QByteArray UriList(const std::vector<std::string>& paths);
// text/plain of a drag: the paths one a line; for a single .txt file its text.
QByteArray PlainText(const std::vector<std::string>& paths);

// A drag's data: text/uri-list and text/plain. The caller owns it.
QMimeData* DragMimeData(const std::vector<std::string>& paths);
// The clipboard's: text/uri-list, x-special/gnome-copied-files ("copy", then the URIs one a line)
// and the paths as text. The caller owns it.
QMimeData* ClipboardMimeData(const std::vector<std::string>& paths);
