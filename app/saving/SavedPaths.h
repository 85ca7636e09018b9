#pragma once
// What a saved drop left in its target's folder, as the basket tells it and the history records
// it: one entry per file or folder standing straight in the folder.
#include <string>
#include <vector>

#include "app/history/DropRecord.h"
#include "settings/TargetItem.h"

// path made absolute and normal, lexically (no look at the disk), without a final "/".
std::string AbsoluteNormal(const std::string& path);

// The files and folders standing straight in folder that the written files belong to, once
// each: a copied folder is one entry, however many files it holds. Written paths outside folder
// stay as they are.
std::vector<std::string> SavedTopLevel(const std::string& folder, const std::vector<std::string>& written);

// The record of a drop that wrote written into target: its folder and top-level entries as they
// stand now, stamped with the current time; origin and source may be empty.
DropRecord RecordOfSaved(const TargetItem& target, const std::vector<std::string>& written, std::string origin,
                         std::string source);
