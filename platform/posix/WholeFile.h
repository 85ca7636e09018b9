#pragma once
// A whole file read through a descriptor that is closed on exec, unlike a stream's, so that it
// cannot leak into a program another thread starts meanwhile.
#include <optional>
#include <string>

namespace platform {

std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace platform
