#include "app/gathering/GatherDrop.h"

#include <algorithm>
#include <map>
#include <new>
#include <vector>
#include <string>

#include <QFile>
#include <QStringList>

#include "app/gathering/DirectSave.h"
#include "app/saving/DropSaver.h"
#include "platform/winapi/BlockDataObject.h"
#include "platform/x11/DraggedPicture.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/x11/MimeDataObject.h"
#include "platform/winapi/ShellDrop.h"

namespace {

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

// The portal's answer as the save queue waits for it.
class PortalAnswer final : public PortalFileList {
public:
    explicit PortalAnswer(std::shared_ptr<platform::PortalFilesRequest> request) : request_(std::move(request)) {}

    std::optional<std::vector<std::string>> Wait(const std::function<bool()>& cancelled) override
    {
        return request_->Wait(cancelled);
    }

private:
    std::shared_ptr<platform::PortalFilesRequest> request_;
};

}  // namespace

DropSnapshot GatherDrop(IDataObject* drag, TMDropTypes types, const TargetItem& target)
{
    auto* copy = new platform::BlockDataObject;
    DropSnapshot snapshot{HoldDataObject(copy), {}, target, nullptr};
    std::vector<CLIPFORMAT> listed;
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(drag->EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return snapshot;
    FORMATETC entry;
    ULONG fetched = 0;
    while (formats->Next(1, &entry, &fetched) == S_OK && fetched == 1)
        if (std::find(listed.begin(), listed.end(), entry.cfFormat) == listed.end())
            listed.push_back(entry.cfFormat);
    formats->Release();

    // Only what the steps will read is asked for: the file list first, as whether files come
    // decides whether the link and the text are kept too.
    std::map<CLIPFORMAT, HGLOBAL> blocks;
    const auto read = [&](TMDropType type, CLIPFORMAT format) {
        if (!types.Contains(type) || std::find(listed.begin(), listed.end(), format) == listed.end())
            return;
        FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        if (HGLOBAL block = ReadBlock(drag, fe, snapshot.heldPictures)) {
            blocks[format] = block;
            snapshot.types << type;
        }
    };
    try {
        read(dtFiles, CF_HDROP);
        TMDropTypes judged = snapshot.types;
        for (const TMDropType type : {dtText, dtUnicodeText, dtURL, dtHTML})
            if (types.Contains(type))
                judged << type;
        const DropSteps steps = StepsFor(judged, target);
        if (steps.link)
            read(dtURL, static_cast<CLIPFORMAT>(CF_URL));
        if (steps.text) {
            read(dtText, CF_TEXT);
            read(dtUnicodeText, CF_UNICODETEXT);
        }
        if (steps.html) {
            read(dtHTML, static_cast<CLIPFORMAT>(CF_HTML));
            // A page the drag named but did not give leaves its text to be saved as text.
            TMDropTypes withoutPage;
            for (const TMDropType type : {dtText, dtUnicodeText, dtURL, dtFiles})
                if (judged.Contains(type))
                    withoutPage << type;
            if (!snapshot.types.Contains(dtHTML) && StepsFor(withoutPage, target).text) {
                read(dtText, CF_TEXT);
                read(dtUnicodeText, CF_UNICODETEXT);
            }
        }
    } catch (...) {
        for (const auto& [format, block] : blocks)
            GlobalFree(block);
        throw;
    }
    for (const CLIPFORMAT format : listed)
        if (const auto block = blocks.find(format); block != blocks.end())
            copy->Add(format, block->second);

    if (const auto* mime = dynamic_cast<platform::MimeDataObject*>(drag)) {
        if (mime->WrittenBySource())
            snapshot.writtenBySource = std::make_shared<SourceWrittenDrop>(*mime->WrittenBySource(), target.Path);
        if (!mime->Failure().empty())
            snapshot.notGathered = mime->Failure();
        if (mime->PortalFiles())
            snapshot.portalFiles = std::make_shared<PortalAnswer>(mime->PortalFiles());
    }
    return snapshot;
}

std::vector<CLIPFORMAT> FormatsToGather(TMDropTypes types, const TargetItem& target)
{
    std::vector<CLIPFORMAT> formats;
    const auto add = [&](TMDropType type, CLIPFORMAT format) {
        if (types.Contains(type) && std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
    };
    add(dtFiles, CF_HDROP);
    for (const bool files : {true, false}) {
        TMDropTypes judged;
        for (const TMDropType type : {dtText, dtUnicodeText, dtURL, dtHTML, dtFiles})
            if (types.Contains(type) && (files || type != dtFiles))
                judged << type;
        const DropSteps steps = StepsFor(judged, target);
        if (steps.link)
            add(dtURL, static_cast<CLIPFORMAT>(CF_URL));
        // A page the drag names may not come: its text is then saved instead.
        if (steps.text || steps.html) {
            add(dtText, CF_TEXT);
            add(dtUnicodeText, CF_UNICODETEXT);
        }
        if (steps.html)
            add(dtHTML, static_cast<CLIPFORMAT>(CF_HTML));
    }
    return formats;
}
