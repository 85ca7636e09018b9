#pragma once
// Where this process keeps its drop history, and whether it keeps one.
#include <string>

// The history beside this process's settings file, or in the per-user state folder when the
// settings are the per-user ones of an installed basket.
std::string HistoryFileName();
// Whether this process's settings file keeps the history on.
bool HistoryKept();
