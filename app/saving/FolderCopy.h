#pragma once
// A dropped folder copied whole, as cp -r would: files with their bytes, permission bits and
// times, subfolders recreated, symbolic links recreated as links (never followed), other
// special files left out, folder times kept.
#include <optional>
#include <string>

// Creates the copy at the first free name of wantedPath's "(1)", "(2)", ... sequence and
// answers its path. When any part cannot be copied, removes everything it created and answers
// nothing, with errno telling why and failedAt naming the entry that failed.
std::optional<std::string> CopyFolderToNew(const std::string& source, const std::string& wantedPath,
                                           std::string& failedAt);
