#include "app/saving/DropSnapshot.h"

#include <new>
#include <set>
#include <string>

#include <QFile>
#include <QStringList>

#include "platform/BlockDataObject.h"
#include "platform/DraggedPicture.h"
#include "platform/GlobalMemory.h"
#include "platform/MimeDataObject.h"
#include "platform/ShellDrop.h"

namespace {

bool SavingStepsRead(UINT format)
{
    return format == CF_TEXT || format == CF_UNICODETEXT || format == CF_HDROP || (CF_URL && format == CF_URL) ||
           (CF_HTML && format == CF_HTML);
}

// Holds each dragged picture the file list names, letting go when the last copy of the answer goes.
std::shared_ptr<void> HoldPictures(HDROP list)
{
    QStringList held;
    for (const std::string& path : platform::DropFilePaths(list)) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(path));
        if (platform::HoldDraggedPicture(name))
            held << name;
    }
    if (held.isEmpty())
        return nullptr;
    return std::shared_ptr<void>(nullptr, [held](void*) {
        for (const QString& name : held)
            platform::RemoveDraggedPicture(name);
    });
}

// The entry's global-memory block, byte for byte, as a block of the snapshot's own: a medium
// the drag hands over is taken as it is, a lent one is copied. nullptr when the drag cannot give it.
HGLOBAL ReadBlock(IDataObject* drag, FORMATETC fe, std::shared_ptr<void>& heldPictures)
{
    STGMEDIUM medium{};
    if (FAILED(drag->GetData(&fe, &medium)))
        return nullptr;
    HGLOBAL block = nullptr;
    bool outOfMemory = false;
    if (medium.tymed == TYMED_HGLOBAL) {
        if (const void* bytes = GlobalLock(medium.hGlobal)) {
            block = medium.pUnkForRelease
                        ? platform::GlobalFromBytes({static_cast<const char*>(bytes), GlobalSize(medium.hGlobal)})
                        : medium.hGlobal;
            GlobalUnlock(medium.hGlobal);
            outOfMemory = !block;
            if (block == medium.hGlobal) {
                medium.hGlobal = nullptr;
                medium.tymed = TYMED_NULL;
            }
        }
    }
    ReleaseStgMedium(&medium);
    if (outOfMemory)
        throw std::bad_alloc();
    if (block && fe.cfFormat == CF_HDROP)
        heldPictures = HoldPictures(block);
    return block;
}

}  // namespace

std::shared_ptr<IDataObject> HoldDataObject(IDataObject* made)
{
    return std::shared_ptr<IDataObject>(made, [](IDataObject* object) { object->Release(); });
}

DropSnapshot GatherDrop(IDataObject* drag, TMDropTypes types, const TargetItem& target)
{
    auto* copy = new platform::BlockDataObject;
    DropSnapshot snapshot{HoldDataObject(copy), types, target, nullptr};
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(drag->EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return snapshot;
    if (const auto* mime = dynamic_cast<platform::MimeDataObject*>(drag); mime && mime->WrittenBySource())
        snapshot.writtenBySource = std::make_shared<SourceWrittenDrop>(*mime->WrittenBySource(), target.Path);
    std::set<CLIPFORMAT> taken;
    FORMATETC fe;
    ULONG fetched = 0;
    while (formats->Next(1, &fe, &fetched) == S_OK && fetched == 1) {
        if (!SavingStepsRead(fe.cfFormat) || taken.count(fe.cfFormat))
            continue;
        if (HGLOBAL block = ReadBlock(drag, fe, snapshot.heldPictures)) {
            taken.insert(fe.cfFormat);
            copy->Add(fe.cfFormat, block);
        }
    }
    formats->Release();
    return snapshot;
}
