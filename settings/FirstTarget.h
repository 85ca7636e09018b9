#pragma once
// The save target a basket starts with when there is no settings file yet: the desktop's
// download folder, as xdg-user-dir DOWNLOAD names it, or the home folder when none is set.
#include "settings/TargetItem.h"

#include <string>

// The download folder that the text of a user-dirs.dirs file names, with $HOME standing for home;
// home when the file names none.
std::string DownloadFolderIn(const std::string& userDirs, const std::string& home);

// This user's download folder, when it exists; else the home folder.
std::string DesktopDownloadFolder();

// A target named name (8-bit text) for the download folder, with the target item dialog's
// defaults otherwise: TEXT, neither extra letter.
TargetItem FirstStartTarget(const std::string& name);
