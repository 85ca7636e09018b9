#pragma once
// Sandboxed (Flatpak) programs hand dragged or copied files over through the desktop portal: the
// drag carries a key, and the files' paths come from the portal's FileTransfer service, once.
#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace platform {

// The portal key the drag or clipboard offers (application/vnd.portal.filetransfer, or the older
// application/vnd.portal.files); nothing when it offers none.
std::optional<QByteArray> PortalFilesKey(const QMimeData& data);

class PendingDBusCall;

// Asks the portal (org.freedesktop.portal.FileTransfer.RetrieveFiles) for the key's files when
// made, from any thread, and is waited for on another: a portal that does not answer holds up
// only the wait, and a cancel ends that. A key gives its files only once.
class PortalFilesRequest {
public:
    explicit PortalFilesRequest(const QByteArray& key);
    ~PortalFilesRequest();
    PortalFilesRequest(const PortalFilesRequest&) = delete;
    PortalFilesRequest& operator=(const PortalFilesRequest&) = delete;

    // The files' paths, empty when the portal has none or cannot be reached (it is given 5 s);
    // nothing when cancelled() turned true first.
    std::optional<std::vector<std::string>> Wait(const std::function<bool()>& cancelled) const;

private:
    std::unique_ptr<PendingDBusCall> call_;
};

// Whether the basket can read every one of the paths (and there is at least one).
bool AllReadable(const std::vector<std::string>& paths);

}  // namespace platform
