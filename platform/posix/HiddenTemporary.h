#pragma once
// Work in progress kept under a hidden name in the folder it is meant for, so that nothing
// appears under its final name before it is whole. Each is held locked while it is worked on;
// one left behind by a process that died is removed by the next that makes one in that folder.
#include <functional>
#include <string>

namespace platform {

// A new, locked, hidden file (mode less the umask) or folder (0700) in the folder dirFd, open
// for writing or reading; answers the descriptor and sets name, or -1 with errno.
int CreateHiddenFile(int dirFd, unsigned mode, std::string& name);
int CreateHiddenFolder(int dirFd, std::string& name);

// Gives hidden the name name in the same folder unless that name exists. Answers false with
// errno EEXIST for a taken name, or with errno telling why it could not be done.
bool PublishHidden(int dirFd, const std::string& hidden, const std::string& name, bool folder);

// Removes a file, link or folder with everything in it, following no link.
void RemoveTree(int dirFd, const std::string& name) noexcept;
// The same for a hidden temporary, until stop() says so: what is left keeps its hidden name, and
// the next sweep removes it.
void RemoveHiddenUnlessStopped(int dirFd, const std::string& name, const std::function<bool()>& stop) noexcept;

// Removes the hidden folders this process has made and neither published nor removed yet, with
// what they hold: for a process told to end at once, in the middle of filling one.
void RemoveHiddenFoldersInProgress() noexcept;

// Removes the hidden temporaries in dirFd that nobody holds and that are wholly this user's, until
// stop() (when given) says so; a folder swept a moment ago is left.
void SweepHiddenTemporaries(int dirFd, const std::function<bool()>& stop = {}) noexcept;

}  // namespace platform
