#pragma once
// Where the settings file lives: beside the executable with the extension ".ini", unless the
// command line names a file, or the executable's folder cannot be written.
#include <string>

// The rule itself, for any executable path and environment. xdgConfigHome and home may be empty.
std::string ChooseSettingsFile(const std::string& overrideFile, const std::string& exePath,
                               bool exeFolderWritable, const std::string& xdgConfigHome,
                               const std::string& home);

// The settings file of this process, as a full path; made once, with the per-user folder
// created when that is where it lives.
std::string SettingsFileName();

// --settings FILE: used by every later SettingsFileName(); an empty name restores the default.
void SetSettingsFile(const std::string& fileName);

// Whether SetSettingsFile named a file.
bool SettingsFileGiven();

// An installed program (one in a folder named bin) keeps its settings per user even where it
// could write beside itself, as root can in /usr/bin or a user in ~/.local/bin.
bool SettingsBesideExecutable(const std::string& exePath, bool exeFolderWritable);

// The per-user configuration folder: an absolute XDG_CONFIG_HOME, else ~/.config (under /tmp
// without a home). xdgConfigHome and home may be empty.
std::string UserConfigFolder(const std::string& xdgConfigHome, const std::string& home);
// The same from this process's environment.
std::string UserConfigFolder();

// This process's executable as /proc/self/exe names it; "" when that cannot be read.
std::string ExecutablePath();
