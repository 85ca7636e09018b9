/*
 * Turns the MIME data of a Qt drag into the clipboard formats a drop target asks for. Offered
 * lists formats from the type names alone; Fetch reads the payloads and lists the formats afresh,
 * which Create does at once. Text, address and HTML become stored blocks during Fetch, while files
 * and bitmap are only promised and made by Render on request. What Render needs for that waits in
 * members, and a picture file it wrote is removed with the object.
 */
#include "platform/MimeDataObject.h"

#include "platform/ClipboardBlocks.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/DraggedPicture.h"
#include "platform/FileUri.h"
#include "platform/GlobalMemory.h"
#include "platform/PortalFiles.h"
#include "platform/ShellDrop.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace platform {

namespace {

// Splits at runs of CR and LF and trims each line; a line of blanks is left out.
QStringList Lines(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    QStringList lines;
    for (const QString& line : text.split(lineBreaks, Qt::SkipEmptyParts))
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines.append(trimmed);
    return lines;
}

// An absent format and an empty one both give an empty string, so callers need one test only.
QString Payload(const QMimeData& drag, const QString& format)
{
    return drag.hasFormat(format) ? DecodeMimeText(drag.data(format)) : QString();
}

// The URIs of text/uri-list as the source wrote them, comments left out.
QStringList UriLines(const QMimeData& drag)
{
    QStringList uris;
    for (const QString& line : Lines(Payload(drag, QStringLiteral("text/uri-list"))))
        if (!line.startsWith(u'#'))
            uris.append(line);
    return uris;
}

// Passes any scheme but file, so mailto: counts as well. Text without a scheme fails, as its
// scheme has length 0.
bool IsWebUrl(const QString& text)
{
    const QUrl url(text);
    // One-letter schemes are drive letters, not URLs.
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

// A file manager renders the dragged files as text too, whatever its layout (one URI or
// path per line, or all paths on one line between spaces, URIs percent-encoded or not); a file
// drag carries no text.
bool IsFileListRendering(const QString& text, const QStringList& uris)
{
    if (uris.isEmpty())
        return false;
    QStringView rest = QStringView(text).trimmed();
    for (const QString& uri : uris) {
        const QUrl url(uri);
        if (!url.isLocalFile())
            return false;
        const QString path = url.toLocalFile();
        const QString forms[] = {uri, path, QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()),
                                 QStringLiteral("file://") + path};
        // A spelling must end at a space or at the end of the text, or /a/b would match the start
        // of /a/bc.
        const auto form = std::find_if(std::begin(forms), std::end(forms), [&](const QString& f) {
            return rest.startsWith(f) && (rest.size() == f.size() || rest[f.size()].isSpace());
        });
        if (form == std::end(forms))
            return false;
        rest = rest.mid(form->size()).trimmed();
    }
    return rest.isEmpty();
}

std::string WithNul(const std::string& text)
{
    // c_str() ends with a NUL, so one byte past size() may be read.
    return std::string(text.c_str(), text.size() + 1);
}

// Two bytes per code unit and a two-byte terminator: "Hi" gives 6 bytes.
std::string Utf16Block(const QString& text)
{
    std::string block(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    block.append(2, '\0');
    return block;
}

// canRead does not decode the whole picture, so damaged data can pass here and still give a null
// image in Render.
bool IsDecodablePicture(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

QString PictureSource(const QString& html)
{
    static const QRegularExpression imgSrc(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*[\"']([^\"']+)[\"']"),
                                           QRegularExpression::CaseInsensitiveOption);
    return imgSrc.match(html).captured(1);
}

}  // namespace

MimeDataObject* MimeDataObject::Create(const QMimeData& drag)
{
    auto* object = new MimeDataObject(drag);
    try {
        object->Fetch(drag);
    } catch (...) {
        // Gives up the only reference, so a half-read object does not leak when Fetch throws.
        object->Release();
        throw;
    }
    return object;
}

// Reads no payload. Until Fetch has run, Render returns nullptr and GetData answers E_FAIL for a
// listed format.
MimeDataObject* MimeDataObject::Offered(const QMimeData& drag)
{
    auto* object = new MimeDataObject(drag);
    object->ListOffered(drag);
    return object;
}

// Judged by the types' names alone, in the order Fetch lists them.
void MimeDataObject::ListOffered(const QMimeData& drag)
{
    const QStringList offered = drag.formats();
    const auto any = [&offered](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&offered](const char* name) { return offered.contains(QString::fromLatin1(name)); });
    };
    // By name alone octet-stream counts as a picture. Fetch may find that it is none, and its list
    // then differs from this one.
    const bool picture = any({"application/octet-stream"}) ||
                         std::any_of(offered.begin(), offered.end(), [](const QString& f) { return f.startsWith(u"image/"); });
    if (any({"text/plain;charset=utf-8", "text/plain"})) {
        Promise(CF_TEXT);
        Promise(CF_UNICODETEXT);
    }
    if (any({"text/uri-list", "_NETSCAPE_URL", "text/x-moz-url"}))
        Promise(RegisterClipboardFormatA("UniformResourceLocator"));
    if (any({"text/html"}))
        Promise(RegisterClipboardFormatA("HTML Format"));
    const bool portal = any({"application/vnd.portal.filetransfer", "application/vnd.portal.files"});
    // One test for all three reasons, so that CF_HDROP is listed once.
    if (any({"text/uri-list"}) || picture || portal)
        Promise(CF_HDROP);
    if (picture)
        Promise(CF_DIB);
    // A program that writes the files itself is taken only when nothing else would be saved.
    if (!ListsAny() && any({"XdndDirectSave0", "application/x-kde-ark-dndextract-service"}))
        Promise(CF_HDROP);
}

// Returns whether the payloads led to the same list, in the same order, as was promised before. A
// later call returns true at once and does not ask the drag again. After Create nothing was
// promised, and the result is not used there.
bool MimeDataObject::Fetch(const QMimeData& drag)
{
    if (fetched_)
        return true;
    fetched_ = true;
    const std::vector<CLIPFORMAT> promised = Listed();
    Clear();
    const QStringList uris = UriLines(drag);
    const QString html = Payload(drag, QStringLiteral("text/html"));
    // This order of calls sets the order of the list. It has to match ListOffered, or the
    // comparison at the end fails for equal formats.
    ReadText(drag, uris);
    const QString webUrl = ReadUrl(drag, uris);
    ReadHtml(html);
    const bool withFiles = ReadFiles(drag);
    ReadPicture(drag, html, webUrl, withFiles);
    if (!ListsAny()) {
        writtenBySource_ = SourceWrittenOfferOf(drag);
        if (writtenBySource_)
            Promise(CF_HDROP);
    }
    return Listed() == promised;
}

void MimeDataObject::ReadText(const QMimeData& drag, const QStringList& uris)
{
    QString text = Payload(drag, QStringLiteral("text/plain;charset=utf-8"));
    if (text.isEmpty())
        text = Payload(drag, QStringLiteral("text/plain"));
    if (text.isEmpty() || IsFileListRendering(text, uris))
        return;
    Add(CF_TEXT, WithNul(WideToAnsi(text.toStdU16String())));
    Add(CF_UNICODETEXT, Utf16Block(text));
}

// The first web address among the candidates wins, with those of the URI list ahead. The two other
// types add only their first line. The address also goes back to Fetch, as ReadPicture may need it
// for a name.
QString MimeDataObject::ReadUrl(const QMimeData& drag, const QStringList& uris)
{
    QStringList candidates = uris;
    // Qt folds text/x-moz-url into text/uri-list, but other sources offer only these two.
    for (const char* format : {"_NETSCAPE_URL", "text/x-moz-url"})
        if (const QStringList lines = Lines(Payload(drag, QString::fromLatin1(format))); !lines.isEmpty())
            candidates.append(lines.first());
    const auto url = std::find_if(candidates.begin(), candidates.end(), IsWebUrl);
    if (url == candidates.end())
        return {};
    Add(RegisterClipboardFormatA("UniformResourceLocator"), WithNul(Utf8ToAnsi(url->toStdString())));
    return *url;
}

void MimeDataObject::ReadHtml(const QString& html)
{
    if (!html.trimmed().isEmpty())
        Add(RegisterClipboardFormatA("HTML Format"), HtmlFormatBlock(html));
}

// The picture file lives as long as this object, so a receiver has to be done with it before the
// last reference goes.
MimeDataObject::~MimeDataObject()
{
    if (!pictureFile_.isEmpty())
        RemoveDraggedPicture(pictureFile_);
}

bool MimeDataObject::ReadFiles(const QMimeData& drag)
{
    if (drag.hasFormat(QStringLiteral("text/uri-list"))) {
        const QByteArray list = drag.data(QStringLiteral("text/uri-list"));
        files_ = LocalFilePaths(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
    }
    // A sandboxed program's files come from the portal, asked once, when the list is read.
    if (!AllReadable(files_))
        if ((portalKey_ = PortalFilesKey(drag)))
            files_.clear();
    if (files_.empty() && !portalKey_)
        return false;
    Promise(CF_HDROP);
    return true;
}

void MimeDataObject::ReadPicture(const QMimeData& drag, const QString& html, const QString& webUrl, bool withFiles)
{
    // Chromium hands over the original file as application/octet-stream; other sources
    // offer image data, re-encoded. Never ask for XdndDirectSave0: that starts a save.
    const QString source = PictureSource(html);
    QStringList formats;
    if (drag.hasFormat(QStringLiteral("application/octet-stream")))
        formats.append(QStringLiteral("application/octet-stream"));
    if (drag.hasFormat(QStringLiteral("image/png")))
        formats.append(QStringLiteral("image/png"));
    for (const QString& format : drag.formats())
        if (format.startsWith(u"image/") && format != u"image/png")
            formats.append(format);
    // The first format with usable data wins: octet-stream, then PNG, then other image types in
    // the source's order. Empty data moves on to the next.
    for (const QString& format : formats) {
        const QByteArray bytes = drag.data(format);
        if (bytes.isEmpty())
            continue;
        const bool decodable = IsDecodablePicture(bytes);
        if (format == u"application/octet-stream" && !decodable && source.isEmpty())
            continue;  // not known to be a picture
        // An image type that cannot be decoded is kept too: it can still be saved as a file, but
        // CF_DIB is not promised for it.
        picture_ = Picture{bytes, {}, decodable};
        break;
    }
    if (!picture_)
        return;

    // The name comes from the source's own file name, else from the img address, else from the web
    // address; a path ending in /a/cat.png gives "cat.png". A data: address carries content
    // instead of a path, so it gives no name and "image" is used.
    QString name = Lines(Payload(drag, QStringLiteral("application/x-moz-file-promise-dest-filename"))).value(0);
    if (name.isEmpty()) {
        const QUrl url(source.isEmpty() ? webUrl : source);
        if (url.scheme() != u"data")
            name = url.fileName();
    }
    // Safe again after the suffix, which may make the name too long.
    picture_->name = SafeFileName(NameWithPictureSuffix(SafeFileName(name, QStringLiteral("image")), picture_->bytes),
                                  QStringLiteral("image"));

    // With files, ReadFiles has already listed CF_HDROP, and Render hands out those files instead
    // of the picture.
    if (!withFiles)
        Promise(CF_HDROP);
    if (picture_->decodable)
        Promise(CF_DIB);
}

// Makes files and bitmap on first request and keeps the results, so asking again neither calls the
// portal nor writes a second picture file. Other formats are stored blocks, which the base class
// serves.
HGLOBAL MimeDataObject::Render(CLIPFORMAT format)
{
    if (!fetched_)
        return nullptr;
    if (format == CF_HDROP) {
        if (portalKey_) {
            files_ = RetrievePortalFiles(*portalKey_);
            // The key is used once; later requests find the paths in files_.
            portalKey_.reset();
        }
        // The source has yet to write its files, so there are no paths to name and the list is
        // empty.
        if (writtenBySource_)
            return CreateDropFiles({});
        if (files_.empty()) {
            if (!picture_)
                return nullptr;
            pictureFile_ = WriteDraggedPicture(picture_->name, picture_->bytes);
            if (pictureFile_.isEmpty())
                return nullptr;
            const QByteArray path = QFile::encodeName(pictureFile_);
            // With the path in files_, the next request skips the writing and names the same file.
            files_.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
        }
        return CreateDropFiles(files_);
    }
    if (format == CF_DIB) {
        if (!dib_) {
            const QImage image = QImage::fromData(picture_->bytes);
            if (image.isNull())
                return nullptr;
            dib_ = DibBlock(image);
        }
        // Each request gets memory of its own, since the receiver frees it; the kept block saves
        // decoding the picture again.
        return GlobalFromBytes(*dib_);
    }
    return BlockDataObject::Render(format);
}

}  // namespace platform
