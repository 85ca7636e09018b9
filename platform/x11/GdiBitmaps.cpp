/*
 * Wraps a Qt image in a GDI object to make a bitmap handle, and gets the image back from one.
 */
#include "platform/x11/GdiBitmaps.h"

namespace {

struct BitmapObject : platform::GdiObject {
    QImage image;
};

}  // namespace

HBITMAP CreateBitmapHandle(const QImage& image)
{
    auto* object = new BitmapObject;
    object->image = image;
    return platform::KeepGdiObject(object);
}

namespace platform {

QImage ImageFromBitmapHandle(HBITMAP bitmap, HPALETTE palette)
{
    const auto* b = dynamic_cast<const BitmapObject*>(LiveGdiObject(bitmap));
    if (!b)
        return {};
    // A copy: setting the colour table below leaves the object's own image unchanged.
    QImage image = b->image;
    const QList<QRgb> colours = PaletteColours(palette);
    if (image.format() == QImage::Format_Indexed8 && !colours.isEmpty())
        image.setColorTable(colours);
    return image;
}

}  // namespace platform
