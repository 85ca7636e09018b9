#pragma once
// Saved files handed to sandboxed programs through the desktop portal's FileTransfer service: a
// key made for the drag (StartTransfer, then AddFiles with the files opened for reading), offered
// as application/vnd.portal.filetransfer only when the portal made it, and stopped when the drag's
// data goes. A dead key would make receivers that look at the portal first take nothing.
#include <string>
#include <vector>

class QMimeData;

// DragMimeData(paths), with the portal's key when the portal gave one. The caller owns it.
QMimeData* DragMimeDataWithPortalKey(const std::vector<std::string>& paths);
