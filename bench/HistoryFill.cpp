/*
 * Adds made-up drops to a history one at a time, stopping at the first that fails.
 */
#include "HistoryFill.h"

#include <cstdio>

#include "app/history/DropHistory.h"

bool FillHistory(const std::string& file, const std::string& folder, int drops)
{
    DropHistory history(file);
    for (int i = 0; i < drops; ++i) {
        // Odd numbers carry a link: of 4 drops, 1 and 3 do. The named files are not created here.
        DropRecord drop{0, NowMs(), "Notes", folder, {SavedPath{folder + "/drop " + std::to_string(i) + ".txt", 10, 0}},
                        i % 2 ? "https://example.org/" + std::to_string(i) : "", "", false};
        if (!history.Add(drop)) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), history.Error().c_str());
            return false;
        }
    }
    return true;
}
