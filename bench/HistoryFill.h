#pragma once
// A history of many drops for the benches: each drop one text file in folder, every other one
// with a link as its origin.
#include <string>

// False, having told why on standard error, when file could not take them.
bool FillHistory(const std::string& file, const std::string& folder, int drops);
