#include "platform/winapi/GdiObjects.h"

#include <mutex>
#include <set>

namespace {

struct GdiObject {
    virtual ~GdiObject() = default;
};

struct BitmapObject : GdiObject {
    QImage image;
};

struct PaletteObject : GdiObject {
    QList<QRgb> colours;
};

// Live handles, so a stale or foreign handle is recognised instead of dereferenced.
std::mutex liveMutex;
std::set<GdiObject*>& Live()
{
    static std::set<GdiObject*> live;
    return live;
}

template <typename T>
T* Find(HGDIOBJ handle)
{
    std::lock_guard lock(liveMutex);
    auto* object = static_cast<GdiObject*>(handle);
    return Live().count(object) ? dynamic_cast<T*>(object) : nullptr;
}

HGDIOBJ Keep(GdiObject* object)
{
    std::lock_guard lock(liveMutex);
    Live().insert(object);
    return object;
}

}  // namespace

HBITMAP CreateBitmapHandle(const QImage& image)
{
    auto* object = new BitmapObject;
    object->image = image;
    return Keep(object);
}

HPALETTE CreatePaletteHandle(const QList<QRgb>& colours)
{
    auto* object = new PaletteObject;
    object->colours = colours;
    return Keep(object);
}

BOOL DeleteObject(HGDIOBJ handle)
{
    auto* object = static_cast<GdiObject*>(handle);
    {
        std::lock_guard lock(liveMutex);
        if (!Live().erase(object))
            return FALSE;
    }
    delete object;
    return TRUE;
}

namespace platform {

QImage ImageFromBitmapHandle(HBITMAP bitmap, HPALETTE palette)
{
    const BitmapObject* b = Find<BitmapObject>(bitmap);
    if (!b)
        return {};
    QImage image = b->image;
    const PaletteObject* p = Find<PaletteObject>(palette);
    if (p && image.format() == QImage::Format_Indexed8 && !p->colours.isEmpty())
        image.setColorTable(p->colours);
    return image;
}

}  // namespace platform
