#pragma once
// Which of the four saving steps a drop takes, and the folder they save into. Needs no Qt, so a
// text drop can be saved by a program that loads none.
#include <string>

#include "Common/MDropTypes.h"
#include "settings/TargetItem.h"

// Which of the four steps a drop of these types takes in this target.
struct DropSteps {
    bool link = false;
    bool text = false;
    bool html = false;
    bool files = false;
};
DropSteps StepsFor(TMDropTypes types, const TargetItem& target);

// The target's Path without one trailing "/". Raises platform::Exception for an empty Path.
std::string SaveFolder(const TargetItem& target);
