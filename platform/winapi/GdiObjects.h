#pragma once
// GDI objects that travel in TYMED_GDI media: palettes here, bitmaps in platform/x11/GdiBitmaps.h.
// Every handle is checked against the live ones, so a stale or foreign handle is recognised
// instead of dereferenced.
#include "platform/winapi/ComTypes.h"

#include <QList>

using HPALETTE = void*;
using HGDIOBJ = void*;

// Colours as 0xAARRGGBB.
HPALETTE CreatePaletteHandle(const QList<unsigned int>& colours);
BOOL DeleteObject(HGDIOBJ object);

namespace platform {

struct GdiObject {
    virtual ~GdiObject() = default;
};

// Takes the object; DeleteObject deletes it.
HGDIOBJ KeepGdiObject(GdiObject* object);
// The live object behind handle; nullptr for any other handle.
GdiObject* LiveGdiObject(HGDIOBJ handle);

// The colours of a palette handle; empty for a handle that is not one.
QList<unsigned int> PaletteColours(HPALETTE palette);

}  // namespace platform
