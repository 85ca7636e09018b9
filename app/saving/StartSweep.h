#pragma once
// At start, what earlier runs left in the target folders: staging folders (see
// SweepLeftStagingFolders) and the hidden temporaries of saves that were killed
// (`.dropbasket-partial-*`). Both sweeps take only what nobody holds locked, so a drop begun
// meanwhile keeps its own.
#include <string>
#include <vector>

// Sweeps each folder in turn, on a thread of the shared pool, until the application is about to quit.
void SweepLeftoversAside(std::vector<std::string> targetFolders);
