#pragma once
// The saving side of a drop whose files the desktop portal names: asked for at the drop by
// app/gathering, waited for by the save queue, so a portal that does not answer holds up only
// that drop's save.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class PortalFileList {
public:
    virtual ~PortalFileList() = default;
    // On the saving thread: the files' paths, empty when the portal named none; nothing when
    // cancelled() turned true first.
    virtual std::optional<std::vector<std::string>> Wait(const std::function<bool()>& cancelled) = 0;
};
