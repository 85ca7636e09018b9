#pragma once
// Which window system the program talks to, read from the environment before Qt starts; needs
// no display itself.

namespace platform {

// Under a Wayland session the basket runs through XWayland: Wayland clients cannot keep
// themselves on top, and drags between X11 and Wayland programs often fail. A platform the
// user chose with QT_QPA_PLATFORM is kept.
void ChooseWindowSystem();

// Whether Qt's window system has a display to talk to (Qt ends the process when it has none).
bool HasDisplay();

}  // namespace platform
