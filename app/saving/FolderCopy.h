#pragma once
// A dropped folder copied whole, as cp -r would: files with their bytes, permission bits and
// times, subfolders recreated, symbolic links recreated as links (never followed), other
// special files left out, folder times kept. Both trees are walked by open folder handles, one
// level at a time, so a folder swapped for a link while the copy runs leads it nowhere else.
#include <optional>
#include <string>

// Builds the copy under a hidden name beside wantedPath and, once whole, gives it the first
// free name of wantedPath's "(1)", "(2)", ... sequence, answering that path, then checks that
// the named folder holds all it should. On a file system whose folder renames lose what the
// folder holds, the copy is built under that first free name instead, locked while it is
// filled, and builtInPlace (when given) is set. When any part cannot be copied, or the copy is
// cancelled, removes everything it created and answers nothing, with errno telling why and
// failedAt naming the entry that failed.
std::optional<std::string> CopyFolderToNew(const std::string& source, const std::string& wantedPath,
                                           std::string& failedAt, bool* builtInPlace = nullptr);
