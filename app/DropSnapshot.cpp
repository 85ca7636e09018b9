/*
 * Copies what the saving steps read out of a live drag into a BlockDataObject, so that the
 * snapshot no longer depends on the drag. GatherDrop walks the drag's format list, SavingStepsRead
 * filters it, and ReadBlock copies the bytes. A file list also puts holds on the dragged pictures
 * it names, which travel with the snapshot.
 */
#include "app/DropSnapshot.h"

#include <set>
#include <string>

#include <QFile>
#include <QStringList>

#include "platform/BlockDataObject.h"
#include "platform/DraggedPicture.h"
#include "platform/GlobalMemory.h"
#include "platform/ShellDrop.h"

namespace {

bool SavingStepsRead(UINT format)
{
    // The zero tests keep an unset CF_URL or CF_HTML from matching an entry whose format is 0.
    return format == CF_TEXT || format == CF_UNICODETEXT || format == CF_HDROP || (CF_URL && format == CF_URL) ||
           (CF_HTML && format == CF_HTML);
}

// Holds each dragged picture the file list names, letting go when the last copy of the answer goes.
std::shared_ptr<void> HoldPictures(HDROP list)
{
    QStringList held;
    const UINT count = DragQueryFileA(list, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The first call gives the length without the NUL, hence the + 1; a 6-byte path gets 7
        // bytes and is cut back to 6.
        std::string path(DragQueryFileA(list, i, nullptr, 0) + 1, '\0');
        path.resize(DragQueryFileA(list, i, path.data(), static_cast<UINT>(path.size())));
        const QString name = QFile::decodeName(QByteArray::fromStdString(path));
        if (platform::HoldDraggedPicture(name))
            held << name;
    }
    if (held.isEmpty())
        return nullptr;
    // The pointer is null but its deleter still runs, so a holding answer also tests as false.
    return std::shared_ptr<void>(nullptr, [held](void*) {
        for (const QString& name : held)
            platform::RemoveDraggedPicture(name);
    });
}

// The entry's global-memory block, byte for byte; false when the drag cannot give it.
bool ReadBlock(IDataObject* drag, FORMATETC fe, std::string& bytes, std::shared_ptr<void>& heldPictures)
{
    STGMEDIUM medium{};
    if (FAILED(drag->GetData(&fe, &medium)))
        return false;
    bool read = false;
    if (medium.tymed == TYMED_HGLOBAL) {
        if (const void* block = GlobalLock(medium.hGlobal)) {
            bytes.assign(static_cast<const char*>(block), GlobalSize(medium.hGlobal));
            GlobalUnlock(medium.hGlobal);
            read = true;
            if (fe.cfFormat == CF_HDROP)
                heldPictures = HoldPictures(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return read;
}

}  // namespace

std::shared_ptr<IDataObject> HoldDataObject(IDataObject* made)
{
    // Takes over the caller's reference: nothing is added here, and the last copy releases it.
    return std::shared_ptr<IDataObject>(made, [](IDataObject* object) { object->Release(); });
}

DropSnapshot GatherDrop(IDataObject* drag, TMDropTypes types, const TargetItem& target)
{
    auto* copy = new platform::BlockDataObject;
    DropSnapshot snapshot{HoldDataObject(copy), types, target};
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(drag->EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return snapshot;
    std::set<CLIPFORMAT> taken;
    FORMATETC fe;
    ULONG fetched = 0;
    while (formats->Next(1, &fe, &fetched) == S_OK && fetched == 1) {
        std::string bytes;
        // A format counts as taken only once read, so a later entry of the same format gets its
        // chance after a failure.
        if (SavingStepsRead(fe.cfFormat) && !taken.count(fe.cfFormat) && ReadBlock(drag, fe, bytes, snapshot.heldPictures)) {
            taken.insert(fe.cfFormat);
            copy->Add(fe.cfFormat, std::move(bytes));
        }
    }
    formats->Release();
    return snapshot;
}
