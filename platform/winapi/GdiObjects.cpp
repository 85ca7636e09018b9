/*
 * Hands out object pointers as GDI handles and keeps a set of the live ones, so that a handle can
 * be looked up before it is dereferenced. liveMutex guards the set, not the objects in it.
 */
#include "platform/winapi/GdiObjects.h"

#include <mutex>
#include <set>

namespace {

struct PaletteObject : platform::GdiObject {
    QList<unsigned int> colours;
};

std::mutex liveMutex;
std::set<platform::GdiObject*>& Live()
{
    static std::set<platform::GdiObject*> live;
    return live;
}

}  // namespace

namespace platform {

HGDIOBJ KeepGdiObject(GdiObject* object)
{
    std::lock_guard lock(liveMutex);
    Live().insert(object);
    return object;
}

GdiObject* LiveGdiObject(HGDIOBJ handle)
{
    std::lock_guard lock(liveMutex);
    auto* object = static_cast<GdiObject*>(handle);
    return Live().count(object) ? object : nullptr;
}

QList<unsigned int> PaletteColours(HPALETTE palette)
{
    // The cast gives null for a handle that is not live and for an object of another kind.
    const auto* p = dynamic_cast<const PaletteObject*>(LiveGdiObject(palette));
    return p ? p->colours : QList<unsigned int>{};
}

}  // namespace platform

HPALETTE CreatePaletteHandle(const QList<unsigned int>& colours)
{
    auto* object = new PaletteObject;
    object->colours = colours;
    return platform::KeepGdiObject(object);
}

BOOL DeleteObject(HGDIOBJ handle)
{
    auto* object = static_cast<platform::GdiObject*>(handle);
    {
        std::lock_guard lock(liveMutex);
        // Whoever erases the entry deletes the object; a second call finds none and returns FALSE.
        if (!Live().erase(object))
            return FALSE;
    }
    delete object;
    return TRUE;
}
