#pragma once
// KDE's Ark hands over no data when an archive member is dragged: the drop target asks Ark,
// over D-Bus, to extract the selected members into a folder.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class PendingDBusCall;

// One call of org.kde.ark.DndExtract.extractSelectedFilesTo(folder) on Ark's service and object
// path, sent when made, from any thread. Ark answers once the extraction has started; the files
// may follow later. A folder whose name is not UTF-8 is not sent, and fails.
class ArkExtraction {
public:
    ArkExtraction(const QString& service, const QString& path, const std::string& folder);
    ~ArkExtraction();
    ArkExtraction(const ArkExtraction&) = delete;
    ArkExtraction& operator=(const ArkExtraction&) = delete;

    // Whether Ark has answered (or the bus has given up on it).
    bool Answered() const;
    // Waits for the answer: why the call failed, empty when Ark took it; nothing when
    // cancelled() turned true first.
    std::optional<std::string> Wait(const std::function<bool()>& cancelled) const;

private:
    std::unique_ptr<PendingDBusCall> call_;
};

}  // namespace platform
