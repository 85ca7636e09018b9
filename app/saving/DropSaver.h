#pragma once
// One drop turned into files in a save target's folder, by four steps in a fixed order: the
// link, the text, the HTML document and the dropped files. The basket and the command line
// both save through here.
#include "Common/MOleDragDrop.h"
#include "app/saving/DropSteps.h"
#include "app/saving/NewFiles.h"
#include "settings/TargetItem.h"


// Answers whether at least one file was written. A failure of the link or text step (an empty
// Path, an empty text, a file that cannot be created) raises platform::Exception and ends the
// drop there; files written before stay. The HTML step reports its own failures in a box.
// Each dropped file or folder that cannot be copied is told to onFileNotSaved and the drop
// goes on; a folder is copied whole or not at all.
bool SaveDrop(IDataObject* aDataObj, TMDropTypes aDropTypes, TMOleDragDrop& modd, const TargetItem& target,
              const FileSavedEvent& onFileSaved = {}, const FileNotSavedEvent& onFileNotSaved = {});
