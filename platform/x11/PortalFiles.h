#pragma once
// Sandboxed (Flatpak) programs hand dragged or copied files over through the desktop portal: the
// drag carries a key, and the files' paths come from the portal's FileTransfer service, once.
#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace platform {

// The portal key the drag or clipboard offers (application/vnd.portal.filetransfer, or the older
// application/vnd.portal.files); nothing when it offers none.
std::optional<QByteArray> PortalFilesKey(const QMimeData& data);

// Asks the portal (org.freedesktop.portal.FileTransfer.RetrieveFiles) for the key's files;
// empty when it has none or cannot be reached. A key gives its files only once.
std::vector<std::string> RetrievePortalFiles(const QByteArray& key);

// Whether the basket can read every one of the paths (and there is at least one).
bool AllReadable(const std::vector<std::string>& paths);

}  // namespace platform
