#pragma once
// Opens a save target's folder in the desktop's file manager.
#include <string>

// folder is in the system code page. A missing folder, or an opener that fails, is told in an
// error box; answers whether the opener was started.
bool OpenTargetFolder(const std::string& folder);
