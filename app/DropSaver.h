#pragma once
// One drop turned into files in a save target's folder, by four steps in a fixed order: the
// link, the text, the HTML document and the dropped files. The basket and the command line
// both save through here.
#include "Common/MOleDragDrop.h"
#include "app/NewFiles.h"
#include "settings/TargetItem.h"

// Answers whether anything was saved. A failure of the link, text or files step (an empty
// Path, an empty text, a file that cannot be created) raises platform::Exception and ends the
// drop there; files written before stay. The HTML step reports its own failures in a box.
bool SaveDrop(IDataObject* aDataObj, TMDropTypes aDropTypes, TMOleDragDrop& modd, const TargetItem& target,
              const FileSavedEvent& onFileSaved = {});
