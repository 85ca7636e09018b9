// Apart from the rest of TargetOptions: the box is told in the interface's words, through Qt, and
// a text drop saved without Qt never shows it.
#include "app/cli/TargetOptions.h"

#include "settings/NoTargetBox.h"

std::optional<TargetItem> TargetOptions::TargetOrNoTargetBox() const
{
    std::optional<TargetItem> target = Target();
    if (!target)
        ShowNoTargetBox(nullptr);
    return target;
}
