#pragma once
// KDE's Ark hands over no data when an archive member is dragged: the drop target asks Ark,
// over D-Bus, to extract the selected members into a folder.
#include <QString>

#include <string>

namespace platform {

// Calls org.kde.ark.DndExtract.extractSelectedFilesTo(folder) on Ark's service and object
// path; may be called from any thread. Answers why it failed; empty when Ark took the call.
std::string ArkExtractTo(const QString& service, const QString& path, const std::string& folder);

}  // namespace platform
