#pragma once
// Which program a drag comes from, as its drag window tells: the class part of WM_CLASS, else the
// name of the process _NET_WM_PID names. Empty when the window says neither, or there is no display.
#include <cstdint>
#include <string>

namespace platform {

std::string DragSourceProgram(std::uint32_t window);

}  // namespace platform
