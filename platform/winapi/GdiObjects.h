#pragma once
// GDI objects that travel in TYMED_GDI media: bitmaps and palettes, held as Qt images and colour tables.
#include "platform/winapi/ComTypes.h"

#include <QImage>
#include <QList>

using HPALETTE = void*;
using HGDIOBJ = void*;

HBITMAP CreateBitmapHandle(const QImage& image);
HPALETTE CreatePaletteHandle(const QList<QRgb>& colours);
BOOL DeleteObject(HGDIOBJ object);

namespace platform {

// The picture behind a bitmap handle, with the palette's colours when both are indexed;
// a null image for a handle that is not a bitmap.
QImage ImageFromBitmapHandle(HBITMAP bitmap, HPALETTE palette);

}  // namespace platform
