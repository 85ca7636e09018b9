#pragma once
// An X11 drag (a QMimeData) presented as a data object in clipboard formats, listed in this
// order: CF_TEXT, CF_UNICODETEXT, "UniformResourceLocator", "HTML Format", CF_HDROP, CF_DIB.
// Every entry is content aspect, index -1, global memory.
#include "platform/winapi/BlockDataObject.h"
#include "platform/x11/PortalFiles.h"
#include "platform/x11/SourceWrittenOffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace platform {

class MimeDataObject final : public BlockDataObject {
public:
    // Reads what it needs from the drag at once and lists what it holds (the source is not
    // kept), with a count of 1. A picture's file is written only when CF_HDROP is first asked for.
    static MimeDataObject* Create(const QMimeData& drag);
    // Lists the formats the drag's offered types promise, asking it for no data, so a drag
    // passing over costs nothing and a stalled source holds nothing up. Gives no data until Open.
    // The list may promise more than the drag holds; such a format gives no data.
    static MimeDataObject* Offered(const QMimeData& drag);
    // At the drop: from now until LetGo each format is read from the drag when it is first
    // asked for, so a drop reads only what its steps use. The drag must be the one the object
    // was made from, still alive, or the data read from it (see TypesFor).
    void Open(const QMimeData& drag)
    {
        drag_ = &drag;
        opened_ = true;
    }
    // Between Open and LetGo, on any one thread: does now what reading these formats will do
    // (decoding the texts, writing a picture's file), so the reading itself is quick. Never asks
    // the portal.
    void Prepare(const std::vector<CLIPFORMAT>& formats);
    // The drag is gone: a format not read by now gives no data.
    void LetGo() { drag_ = nullptr; }

    // The monotonic clock, in milliseconds, that tells a source stalled from one that has nothing
    // to give; tests let a source's time pass on their own. Null brings back the steady clock.
    using Clock = qint64 (*)();
    static void SetClock(Clock clock);

    // The drag's types (as Qt names them) that reading these formats asks for, of those offered.
    QStringList TypesFor(const std::vector<CLIPFORMAT>& formats) const;
    // The types the drag offered when the object was made.
    const QStringList& OfferedTypes() const { return offered_; }
    // The drag offers nothing but files its source writes itself, which begins at the drop.
    bool WrittenBySourceOnly() const { return writtenBySourceOnly_; }

    // Which drag this object was made from; only compared, never followed.
    const QMimeData* Drag() const { return made_; }
    // A drag whose files its source writes itself, where the drop names; listed as an empty file list.
    const std::optional<SourceWrittenOffer>& WrittenBySource() const { return writtenBySource_; }
    // Why data the drag named could not be had (a source that stopped answering); empty when
    // nothing went wrong.
    const std::string& Failure() const { return failure_; }
    // The portal's answer for a drag whose files it holds, asked for when the file list was first
    // read and listed meanwhile as an empty one; the saving waits for it.
    const std::shared_ptr<PortalFilesRequest>& PortalFiles() const { return portalFiles_; }

private:
    // A dragged picture's bytes, and the name to keep them under when no file came with them.
    struct Picture {
        QByteArray bytes;
        QString name;
        bool decodable = false;
    };

    explicit MimeDataObject(const QMimeData& drag) : made_(&drag) {}
    // The drop is done with the picture's file once the last holder lets go of the object.
    ~MimeDataObject() override;

    void ListOffered(const QMimeData& drag);
    void ListHeld();
    HGLOBAL Render(CLIPFORMAT format) override;
    std::optional<std::string> BlockBytes(CLIPFORMAT format);
    HGLOBAL FileList();

    // Each part of the drag is read once, on first use, and kept.
    QByteArray Payload(const QString& format);
    QString PayloadText(const QString& format);
    const QByteArray& UriList();
    const QStringList& Uris();
    const QString& Text();
    const QString& WebUrl();
    const QString& Html();
    const std::vector<std::string>& Files();
    const std::optional<Picture>& DraggedPicture();

    const QMimeData* drag_ = nullptr;
    const QMimeData* made_;
    QStringList offered_;
    bool opened_ = false;
    bool stalled_ = false;
    std::string failure_;
    std::optional<QByteArray> uriList_;
    std::optional<QStringList> uris_;
    std::optional<QString> text_, webUrl_, html_;
    std::optional<std::vector<std::string>> files_;  // the file system's bytes, for CF_HDROP
    std::optional<QByteArray> portalKey_;            // until the portal has been asked
    std::shared_ptr<PortalFilesRequest> portalFiles_;
    std::optional<std::optional<Picture>> picture_;
    QString pictureFile_;
    std::optional<std::string> dib_;
    std::map<CLIPFORMAT, std::optional<std::string>> blocks_;  // made by Prepare
    bool writtenBySourceOnly_ = false;  // nothing else offered that a drop would save
    std::optional<SourceWrittenOffer> writtenBySource_;
};

}  // namespace platform
