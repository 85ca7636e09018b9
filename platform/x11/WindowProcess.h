#pragma once
// Which process shows a window, as the window says of itself (_NET_WM_PID); read on the
// user-interface thread's X connection.
#include <cstdint>
#include <optional>

namespace platform {

std::optional<int> WindowProcess(std::uint32_t window);

}  // namespace platform
