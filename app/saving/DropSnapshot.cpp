/*
 * Ties a counted data object to a shared_ptr that calls Release.
 */
#include "app/saving/DropSnapshot.h"

std::shared_ptr<IDataObject> HoldDataObject(IDataObject* made)
{
    return std::shared_ptr<IDataObject>(made, [](IDataObject* object) { object->Release(); });
}
