/*
 * Flattens a data object into blocks that stand on their own, one for each format that can be
 * read. A file list becomes file entries and any other format a copy of its bytes. Entries for
 * pictures held by this process carry their contents, so they outlive the files.
 */
#include "app/gathering/PasteHandover.h"

#include <QFile>
#include <QFileInfo>

#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/ShellDrop.h"
#include "platform/x11/DraggedPicture.h"
#include "platform/x11/MimeDataObject.h"

namespace {

std::vector<platform::HandedOverFile> FilesToHandOver(platform::MimeDataObject& data, HDROP list)
{
    std::vector<std::string> paths = platform::DropFilePaths(list);
    // The portal's answer replaces the listed paths. This wait is never cancelled, and no answer
    // gives an empty list.
    if (data.PortalFiles())
        paths = data.PortalFiles()->Wait([] { return false; }).value_or(std::vector<std::string>{});
    std::vector<platform::HandedOverFile> files;
    for (const std::string& path : paths) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(path));
        if (!platform::HoldDraggedPicture(name)) {
            files.push_back({QByteArray::fromStdString(path), std::nullopt});
            continue;
        }
        QFile picture(name);
        // Only the bare name goes along, as the bytes travel with it: "/tmp/x/a.png" is sent as
        // "a.png". A picture that cannot be opened is left out, but its hold is still let go.
        if (picture.open(QIODevice::ReadOnly))
            files.push_back({QFile::encodeName(QFileInfo(name).fileName()), picture.readAll()});
        platform::RemoveDraggedPicture(name);
    }
    return files;
}

}  // namespace

std::vector<platform::HandedOverBlock> BlocksToHandOver(platform::MimeDataObject& data)
{
    std::vector<platform::HandedOverBlock> blocks;
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(data.EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return blocks;
    FORMATETC entry;
    while (formats->Next(1, &entry, nullptr) == S_OK) {
        STGMEDIUM medium{};
        // CF_DIB is tested first, so GetData is never called for it.
        if (entry.cfFormat == CF_DIB || FAILED(data.GetData(&entry, &medium)))
            continue;
        platform::HandedOverBlock block{entry.cfFormat, {}, {}};
        if (const void* bytes = GlobalLock(medium.hGlobal)) {
            if (entry.cfFormat == CF_HDROP)
                block.files = FilesToHandOver(data, medium.hGlobal);
            else
                block.bytes = QByteArray(static_cast<const char*>(bytes), static_cast<qsizetype>(GlobalSize(medium.hGlobal)));
            GlobalUnlock(medium.hGlobal);
        }
        ReleaseStgMedium(&medium);
        blocks.push_back(std::move(block));
    }
    formats->Release();
    return blocks;
}
