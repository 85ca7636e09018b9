#pragma once
// `dropbasket drop` of a text given on the command line, saved without Qt, so that the commonest
// command starts about as fast as `cp`. It saves through the same steps, names, no-overwrite rule
// and history as the full command, and prints and answers as it does.
#include <optional>
#include <string>

// Takes in the history's pending log grown full, where the history is kept.
using TakeInHistory = void (*)(const std::string& historyFile);

// args are the words after "drop". Nothing, having done nothing, when the command line is more
// than a text and its target (or a bad one, or a target list without targets): the full command
// then takes it. Otherwise the exit status, as RunDropCommand answers it.
std::optional<int> RunTextDrop(int argc, char** argv, TakeInHistory takeIn);
