/*
 * Turns clipboard contents into a drop in two steps. The first builds a new QMimeData holding the
 * text, link and file formats in a fixed list, at most one picture format, and a file name for a
 * picture that has none. The second wraps such data in a data object and takes a drop target
 * through DragEnter and then Drop, or DragLeave when the target refuses. The steps share no state:
 * the caller carries the QMimeData from one to the other.
 */
#include "app/gathering/Paste.h"

#include <algorithm>

#include <QDateTime>
#include <QMimeData>

#include "platform/x11/MimeDataObject.h"

namespace {

bool IsReadText(const QString& format)
{
    static const QStringList formats{QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8"),
                                     QStringLiteral("text/uri-list"), QStringLiteral("text/html"),
                                     QStringLiteral("_NETSCAPE_URL"), QStringLiteral("text/x-moz-url"),
                                     QStringLiteral("application/x-moz-file-promise-dest-filename"),
                                     QStringLiteral("application/octet-stream"),
                                     QStringLiteral("application/vnd.portal.filetransfer"),
                                     QStringLiteral("application/vnd.portal.files")};
    return formats.contains(format);
}

// Only the picture format the adapter would take: PNG when offered, else the first image type.
// Owners convert each image type on request, so asking for every one is slow.
QString PictureFormat(const QStringList& formats)
{
    if (formats.contains(QStringLiteral("image/png")))
        return QStringLiteral("image/png");
    for (const QString& format : formats)
        if (format.startsWith(u"image/"))
            return format;
    return {};
}

struct ReleaseObject {
    void operator()(IUnknown* object) const { object->Release(); }
};

}  // namespace

std::unique_ptr<QMimeData> ClipboardDrag(const QMimeData& clipboard, const QDateTime& now)
{
    auto drag = std::make_unique<QMimeData>();
    const QStringList formats = clipboard.formats();
    for (const QString& format : formats)
        if (IsReadText(format))
            drag->setData(format, clipboard.data(format));
    // Some file managers offer copied files only in GNOME's form: "copy" or "cut", then one URI a line.
    const QString gnomeFiles = QStringLiteral("x-special/gnome-copied-files");
    if (!formats.contains(QStringLiteral("text/uri-list")) && formats.contains(gnomeFiles)) {
        QList<QByteArray> lines = clipboard.data(gnomeFiles).split('\n');
        if (!lines.isEmpty())
            lines.removeFirst();
        drag->setData(QStringLiteral("text/uri-list"), lines.join("\r\n"));
    }
    const QString picture = PictureFormat(formats);
    if (picture.isEmpty())
        return drag;
    drag->setData(picture, clipboard.data(picture));

    // Formats the adapter takes a picture's name from, or files that come in its place.
    static const QStringList naming{QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files"),
                                    QStringLiteral("text/html"), QStringLiteral("_NETSCAPE_URL"),
                                    QStringLiteral("text/x-moz-url"),
                                    QStringLiteral("application/x-moz-file-promise-dest-filename")};
    // Looks at what the clipboard offered, not at what was copied, so the GNOME form counts too
    // although it was rewritten above.
    const bool named = std::any_of(formats.begin(), formats.end(), [](const QString& f) { return naming.contains(f); });
    if (!named)
        drag->setData(QStringLiteral("application/x-moz-file-promise-dest-filename"),
                      (QStringLiteral("图片 ") + now.toString(QStringLiteral("yyyy-MM-dd HHmmss"))).toUtf8());
    return drag;
}

bool PasteDrag(const QMimeData& drag, IDropTarget* target)
{
    // The reference held here is released on return, by Release and not delete; a target that
    // needs the object longer must take its own.
    const std::unique_ptr<platform::MimeDataObject, ReleaseObject> data(platform::MimeDataObject::Create(drag));
    const POINTL at{0, 0};
    DWORD effect = DROPEFFECT_COPY;
    if (target->DragEnter(data.get(), 0, at, &effect) != S_OK || effect == DROPEFFECT_NONE) {
        target->DragLeave();
        return false;
    }
    // DragEnter wrote its answer into effect, so the offered effect is set again before Drop.
    effect = DROPEFFECT_COPY;
    target->Drop(data.get(), 0, at, &effect);
    return true;
}
