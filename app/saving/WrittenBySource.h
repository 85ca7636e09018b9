#pragma once
// The saving side of a drop whose files the source program writes itself: begun at the drop by
// app/gathering, finished by the save queue.
#include "app/saving/NewFiles.h"

class WrittenBySource {
public:
    virtual ~WrittenBySource() = default;
    // On the saving thread: answers whether anything was saved. What was not is told to
    // onNotSaved. The calling thread's CopyControl cancels the waits.
    virtual bool Save(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved) = 0;
};
