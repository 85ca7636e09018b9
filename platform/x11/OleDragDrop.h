#pragma once
// Drop-target registration. RegisterDragDrop binds a target to a widget: the widget's Qt drag
// events call the target with a data object that presents the drag.
#include "platform/winapi/ComTypes.h"
#include "platform/winapi/Ole.h"

// The widget takes drops from then on; the target is AddRef'ed while registered.
// A widget that is already registered answers DRAGDROP_E_ALREADYREGISTERED; a null one DRAGDROP_E_INVALIDHWND.
HRESULT RegisterDragDrop(HWND handle, IDropTarget* target);
// A widget that is not registered answers DRAGDROP_E_NOTREGISTERED.
HRESULT RevokeDragDrop(HWND handle);
