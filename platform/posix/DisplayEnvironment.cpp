/*
 * Settles Qt's platform through QT_QPA_PLATFORM and checks that the display it needs is named;
 * ChooseWindowSystem must run first for HasDisplay to judge its choice.
 */
#include "platform/posix/DisplayEnvironment.h"

#include "platform/posix/Environment.h"

#include <cstdlib>

namespace platform {

void ChooseWindowSystem()
{
    // Without DISPLAY, xcb would have no server to reach.
    if (!EnvironmentValue("QT_QPA_PLATFORM").empty() || EnvironmentValue("DISPLAY").empty())
        return;
    if (!EnvironmentValue("WAYLAND_DISPLAY").empty() || EnvironmentValue("XDG_SESSION_TYPE") == "wayland")
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

bool HasDisplay()
{
    const std::string platform = EnvironmentValue("QT_QPA_PLATFORM");
    if (platform.empty())
        return !EnvironmentValue("DISPLAY").empty() || !EnvironmentValue("WAYLAND_DISPLAY").empty();
    // A prefix match also accepts options after the name.
    if (platform.rfind("xcb", 0) == 0)
        return !EnvironmentValue("DISPLAY").empty();
    if (platform.rfind("wayland", 0) == 0)
        return !EnvironmentValue("WAYLAND_DISPLAY").empty();
    return true;
}

}  // namespace platform
