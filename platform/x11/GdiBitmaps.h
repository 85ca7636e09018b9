#pragma once
// Bitmap handles: GDI objects holding a Qt image.
#include <QImage>

#include "platform/winapi/GdiObjects.h"

HBITMAP CreateBitmapHandle(const QImage& image);

namespace platform {

// The picture behind a bitmap handle, with the palette's colours when both are indexed;
// a null image for a handle that is not a bitmap.
QImage ImageFromBitmapHandle(HBITMAP bitmap, HPALETTE palette);

}  // namespace platform
