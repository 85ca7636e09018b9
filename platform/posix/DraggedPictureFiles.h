#pragma once
// Pictures dragged out of browsers on Linux arrive as bytes, not as a file. They are kept
// in a private temporary folder so they can be dropped as files; the folder and everything
// in it is removed when the program ends; each picture goes as soon as its drop is done.
#include <QByteArray>
#include <QString>

namespace platform {

// Writes bytes as name (already safe as a file name) into a new folder of its own inside
// the private folder, so equal names never collide. The file has the mode a new file gets
// under the umask; only the folders are owner-only. Answers the full path, or an empty
// string when the file cannot be written.
QString WriteDraggedPicture(const QString& name, const QByteArray& bytes);

// Lets go of a file WriteDraggedPicture wrote: the last holder removes it, with its folder. Any
// other path is left alone.
void RemoveDraggedPicture(const QString& path);

// Holds a file WriteDraggedPicture wrote for one more holder, who lets go with
// RemoveDraggedPicture (a drop saved after its drag has gone). False for any other path.
bool HoldDraggedPicture(const QString& path);

}  // namespace platform
