/*
 * Empties the staging folder into its target, one top-level entry at a time. Each entry is first
 * checked for odd files, then moved out, and only then dropped from the watch and reported. An
 * entry that fails is reported and the next one is still tried.
 */
#include "app/saving/StagedPublish.h"

#include <cerrno>
#include <cstring>

#include "app/saving/CopyControl.h"
#include "app/saving/StagingFolder.h"
#include "app/saving/StagingWatch.h"

Published PublishStaged(const StagingFolder& staging, StagingWatch& watch, CopyControl* progress,
                        const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved)
{
    Published published;
    for (const std::string& name : staging.Entries()) {
        // A file under a second name or a FIFO would bring in or hold what the source did not write.
        std::vector<std::string> odd = watch.OddOnesIn(name);
        // A second name made from outside tells nothing inside.
        if (odd.empty() || odd.front() != name)
            odd.insert(odd.begin(), name);
        bool plain = true;
        for (const std::string& path : odd) {
            if (staging.MakePlain(path))
                continue;
            if (onNotSaved)
                onNotSaved(path, "not a regular file");
            // A refusal inside a folder is reported but does not hold the folder back; only the
            // entry's own refusal does.
            plain = plain && path != name;
        }
        if (!plain)
            continue;
        // Read before the move, because Forget drops the sum.
        const StagingWatch::Sum sum = watch.SumOf(name);
        const std::optional<std::string> path = staging.MoveOut(name);
        if (!path) {
            published.failed = true;
            if (onNotSaved)
                onNotSaved(name, std::strerror(errno));
            continue;
        }
        watch.Forget(name);
        ++published.entries;
        published.bytes += sum.bytes;
        for (int i = 0; progress && i < sum.files; ++i)
            progress->FileEnded();
        if (onSaved)
            onSaved(*path);
    }
    return published;
}
