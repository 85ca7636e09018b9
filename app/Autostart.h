#pragma once
// Start with the desktop: an XDG autostart entry that starts this program at login.
#include <string>

// $XDG_CONFIG_HOME/autostart/dropbasket.desktop; ~/.config/... when XDG_CONFIG_HOME is unset
// or not absolute.
std::string AutostartFile(const std::string& xdgConfigHome, const std::string& home);
std::string AutostartFile();

// One argument of a desktop entry's Exec key, quoted and escaped so the launcher hands it over
// unchanged.
std::string DesktopExecArgument(const std::string& argument);

// The entry that starts program (an absolute path), with --settings settingsFile when one is given.
// A path that an Exec line cannot hold (control characters, not UTF-8) raises platform::Exception
// saying which.
std::string AutostartEntry(const std::string& program, const std::string& settingsFile);

// The program to start from the running executable's path: a program replaced while it ran
// (an update) is named with " (deleted)" after it, and the new one at that path is meant.
std::string AutostartProgram(const std::string& executablePath);

bool IsAutostartOn();

// Writes the entry for the running program (replacing the file atomically) or removes it.
// Raises platform::Exception when the file cannot be written or removed.
void SetAutostart(bool on);
