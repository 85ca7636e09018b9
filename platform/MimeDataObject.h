#pragma once
// An X11 drag (a QMimeData) presented as a data object in clipboard formats, listed in this
// order: CF_TEXT, CF_UNICODETEXT, "UniformResourceLocator", "HTML Format", CF_HDROP, CF_DIB.
// Every entry is content aspect, index -1, global memory.
#include "platform/BlockDataObject.h"
#include "platform/SourceWrittenOffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace platform {

class MimeDataObject final : public BlockDataObject {
public:
    // Reads what it needs from the drag at once (the source is not kept), with a count of 1.
    // A picture's file is written only when CF_HDROP is first asked for.
    static MimeDataObject* Create(const QMimeData& drag);
    // Lists the formats the drag's offered types promise, asking it for no data, so a drag
    // passing over costs nothing and a stalled source holds nothing up. Gives no data until
    // Fetch; the list may promise more than the data holds.
    static MimeDataObject* Offered(const QMimeData& drag);
    // Reads the drag as Create does and lists what it holds, once; the drag must be the one
    // the object was made from, still alive. Answers whether the list stayed as it was.
    bool Fetch(const QMimeData& drag);

    // Which drag this object was made from; only compared, never followed.
    const QMimeData* Drag() const { return drag_; }
    // A drag whose files its source writes itself, where the drop names; listed as an empty file list.
    const std::optional<SourceWrittenOffer>& WrittenBySource() const { return writtenBySource_; }

private:
    // A dragged picture's bytes, and the name to keep them under when no file came with them.
    struct Picture {
        QByteArray bytes;
        QString name;
        bool decodable = false;
    };

    explicit MimeDataObject(const QMimeData& drag) : drag_(&drag) {}
    // The drop is done with the picture's file once the last holder lets go of the object.
    ~MimeDataObject() override;

    void ReadText(const QMimeData& drag, const QStringList& uris);
    // Answers the URL listed, if any.
    QString ReadUrl(const QMimeData& drag, const QStringList& uris);
    void ReadHtml(const QString& html);
    // Answers whether files were listed.
    bool ReadFiles(const QMimeData& drag);
    void ReadPicture(const QMimeData& drag, const QString& html, const QString& webUrl, bool withFiles);
    // A picture's file and DIB are made on first use.
    HGLOBAL Render(CLIPFORMAT format) override;

    void ListOffered(const QMimeData& drag);

    const QMimeData* drag_;
    bool fetched_ = false;
    std::vector<std::string> files_;  // the file system's bytes, for CF_HDROP
    std::optional<Picture> picture_;
    QString pictureFile_;
    std::optional<std::string> dib_;
    std::optional<SourceWrittenOffer> writtenBySource_;
    std::optional<QByteArray> portalKey_;  // until the portal has been asked
};

}  // namespace platform
