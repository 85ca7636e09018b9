/*
 * Turns a drag's MIME data into clipboard blocks. An object either lists formats from the offered
 * type names and reads data after Open, or reads the drag as it is created. Payload fetches raw
 * bytes; cached readers turn them into text, link, HTML, files or picture; Render packs those as
 * global memory. A reader keeps its first result even when it is empty, so none may run before
 * Open, or the empty result would stick. What was read by LetGo can still be rendered after it.
 */
#include "platform/x11/MimeDataObject.h"

#include "platform/winapi/ClipboardBlocks.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/CodePage.h"
#include "platform/x11/DibBlock.h"
#include "platform/x11/DraggedPicture.h"
#include "platform/x11/FileUri.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/x11/PortalFiles.h"
#include "platform/winapi/ShellDrop.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// Qt gives up on a drag source after 5 s.
constexpr qint64 kStalledSourceMs = 4000;

// Steady time, so that setting the system clock cannot make a source look stalled.
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

MimeDataObject::Clock stallClock = SteadyMs;

// A run of CR and LF counts as one break, so "a\r\n\r\n b" gives "a" and "b"; blank lines are
// dropped.
QStringList Lines(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    QStringList lines;
    for (const QString& line : text.split(lineBreaks, Qt::SkipEmptyParts))
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines.append(trimmed);
    return lines;
}

// Text without a scheme fails too, since its scheme is empty; schemes other than http, such as
// mailto, pass.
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
        const auto form = std::find_if(std::begin(forms), std::end(forms), [&](const QString& f) {
            // The form must end at a space or at the end of the text, or /tmp/a would match the
            // start of /tmp/ab. The size test comes first so that the index stays in range.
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
    // One more than size() takes in the string's own terminator: "ab" gives three bytes.
    return std::string(text.c_str(), text.size() + 1);
}

std::string Utf16Block(const QString& text)
{
    // size() counts 16-bit units, so "ab" is four bytes here and six with the terminator.
    std::string block(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    block.append(2, '\0');
    return block;
}

// Asks only whether a reader recognises the data; decoding the whole picture can still fail, so
// Render checks again.
bool IsDecodablePicture(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

// A tab dragged out of Firefox's tab strip carries only its address, as UTF-16LE without a
// byte-order mark or terminator, in a format of its own.
const QString kTabUrlFormat = QStringLiteral("text/x-moz-text-internal");

bool IsBrowserTab(const QStringList& offered)
{
    return offered.contains(QStringLiteral("application/x-moz-tabbrowser-tab")) && offered.contains(kTabUrlFormat);
}

QString TabUrl(const QByteArray& bytes)
{
    // Any NULs at the end are cut off, as they would otherwise become part of the address.
    QString url = QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    while (url.endsWith(QChar(u'\0')))
        url.chop(1);
    return url;
}

// The first quoted src of an img tag; empty when there is none, which callers take as "no source
// known".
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
    object->Open(drag);
    try {
        object->ListHeld();
    } catch (...) {
        // The caller never gets the object when listing throws, so its only reference is dropped
        // here.
        object->Release();
        throw;
    }
    // The drag may die after this. opened_ stays set, so Render goes on serving what was read.
    object->LetGo();
    return object;
}

MimeDataObject* MimeDataObject::Offered(const QMimeData& drag)
{
    auto* object = new MimeDataObject(drag);
    object->ListOffered(drag);
    return object;
}

MimeDataObject::~MimeDataObject()
{
    if (!pictureFile_.isEmpty())
        RemoveDraggedPicture(pictureFile_);
}

// Judged by the types' names alone, in the order ListHeld lists them.
void MimeDataObject::ListOffered(const QMimeData& drag)
{
    // Kept because TypesFor works from these names later, when the drag itself may be gone.
    offered_ = drag.formats();
    const QStringList& offered = offered_;
    const auto any = [&offered](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&offered](const char* name) { return offered.contains(QString::fromLatin1(name)); });
    };
    const bool picture = any({"application/octet-stream"}) ||
                         std::any_of(offered.begin(), offered.end(), [](const QString& f) { return f.startsWith(u"image/"); });
    if (any({"text/plain;charset=utf-8", "text/plain"})) {
        Promise(CF_TEXT);
        Promise(CF_UNICODETEXT);
    }
    // The list may hold only file: URIs, which WebUrl passes over; this entry then gives no data.
    if (any({"text/uri-list", "_NETSCAPE_URL", "text/x-moz-url"}) || IsBrowserTab(offered))
        Promise(RegisterClipboardFormatA("UniformResourceLocator"));
    if (any({"text/html"}))
        Promise(RegisterClipboardFormatA("HTML Format"));
    const bool portal = any({"application/vnd.portal.filetransfer", "application/vnd.portal.files"});
    if (any({"text/uri-list"}) || picture || portal)
        Promise(CF_HDROP);
    if (picture)
        Promise(CF_DIB);
    // A program that writes the files itself is taken only when nothing else would be saved.
    if (!ListsAny() && any({"XdndDirectSave0", "application/x-kde-ark-dndextract-service"})) {
        writtenBySourceOnly_ = true;
        Promise(CF_HDROP);
    }
}

// Judged by what the drag holds: every part is read now.
void MimeDataObject::ListHeld()
{
    // These are stored as bytes at once, while the file list and the DIB are only promised and
    // made in Render.
    for (const CLIPFORMAT format : {CLIPFORMAT(CF_TEXT), CLIPFORMAT(CF_UNICODETEXT),
                                    CLIPFORMAT(RegisterClipboardFormatA("UniformResourceLocator")),
                                    CLIPFORMAT(RegisterClipboardFormatA("HTML Format"))})
        if (const std::optional<std::string> bytes = BlockBytes(format))
            Add(format, *bytes);
    // Files() has to come first, as it is what sets portalKey_.
    if (!Files().empty() || portalKey_ || DraggedPicture())
        Promise(CF_HDROP);
    // Reached whatever the test above found, so the picture's bytes are read before Create lets go
    // of the drag.
    if (DraggedPicture() && (*picture_)->decodable)
        Promise(CF_DIB);
    if (!ListsAny()) {
        writtenBySourceOnly_ = true;
        // Looked up now because drag_ is null by the time the file list is rendered.
        if ((writtenBySource_ = SourceWrittenOfferOf(*drag_)))
            Promise(CF_HDROP);
    }
}

// What Text, WebUrl, Html, Files and DraggedPicture ask the drag for, format by format.
QStringList MimeDataObject::TypesFor(const std::vector<CLIPFORMAT>& formats) const
{
    const auto wants = [&formats](CLIPFORMAT format) {
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    };
    QStringList wanted;
    const auto add = [&](const QString& type) {
        if (offered_.contains(type) && !wanted.contains(type))
            wanted.append(type);
    };
    const auto addLink = [&] {
        for (const char* type : {"text/uri-list", "_NETSCAPE_URL"})
            add(QString::fromLatin1(type));
        if (IsBrowserTab(offered_))
            add(kTabUrlFormat);
    };
    // The URI list is needed for text as well: Text compares the two to drop a mere rendering of
    // the files.
    if (wants(CF_TEXT) || wants(CF_UNICODETEXT))
        for (const char* type : {"text/plain;charset=utf-8", "text/plain", "text/uri-list"})
            add(QString::fromLatin1(type));
    if (wants(RegisterClipboardFormatA("UniformResourceLocator")))
        addLink();
    if (wants(RegisterClipboardFormatA("HTML Format")))
        add(QStringLiteral("text/html"));
    // A picture may need more than its own bytes: the HTML gives its source address and the
    // promise type its file name.
    if (wants(CF_HDROP) || wants(CF_DIB)) {
        for (const char* type : {"text/uri-list", "application/vnd.portal.filetransfer", "application/vnd.portal.files",
                                 "application/octet-stream", "text/html", "application/x-moz-file-promise-dest-filename"})
            add(QString::fromLatin1(type));
        for (const QString& type : offered_)
            if (type.startsWith(u"image/"))
                add(type);
        // A picture without an img source takes its name from the link.
        addLink();
    }
    return wanted;
}

void MimeDataObject::SetClock(Clock clock) { stallClock = clock ? clock : SteadyMs; }

QByteArray MimeDataObject::Payload(const QString& format)
{
    if (!drag_ || stalled_ || !drag_->hasFormat(format))
        return {};
    const qint64 asked = stallClock();
    QByteArray bytes = drag_->data(format);
    // Qt gives up on a source after seconds; one that let it wait that long is not asked again,
    // so a stalled source holds the drop up once, not once per format.
    if (bytes.isEmpty() && stallClock() - asked >= kStalledSourceMs) {
        // An empty answer after 4200 ms ends up here; an empty one after 20 ms just means the
        // format holds nothing. The flag is never cleared, so opening the object again does not
        // ask a stalled source again.
        stalled_ = true;
        failure_ = "the program the drag came from did not hand over its data";
    }
    return bytes;
}

QString MimeDataObject::PayloadText(const QString& format) { return DecodeMimeText(Payload(format)); }

// Kept as raw bytes because Files needs them undecoded, while Uris decodes them.
const QByteArray& MimeDataObject::UriList()
{
    if (!uriList_)
        uriList_ = Payload(QStringLiteral("text/uri-list"));
    return *uriList_;
}

// The URIs of text/uri-list as the source wrote them, comments left out.
const QStringList& MimeDataObject::Uris()
{
    if (!uris_) {
        // Filled before the loop, so that an empty list also counts as read.
        uris_.emplace();
        for (const QString& line : Lines(DecodeMimeText(UriList())))
            if (!line.startsWith(u'#'))
                uris_->append(line);
    }
    return *uris_;
}

const QString& MimeDataObject::Text()
{
    if (!text_) {
        QString text = PayloadText(QStringLiteral("text/plain;charset=utf-8"));
        if (text.isEmpty())
            text = PayloadText(QStringLiteral("text/plain"));
        // Cleared text makes BlockBytes report no text at all, so a file drag is not taken for a
        // text drag.
        if (!text.isEmpty() && IsFileListRendering(text, Uris()))
            text.clear();
        text_ = text;
    }
    return *text_;
}

// The first candidate that is a web address wins: the URI list's entries, then the two Netscape
// formats, then a browser tab. Only the first line of the latter is used, since a title may follow
// the address.
const QString& MimeDataObject::WebUrl()
{
    if (!webUrl_) {
        QStringList candidates = Uris();
        // Qt folds text/x-moz-url into text/uri-list, but other sources offer only these two.
        for (const char* format : {"_NETSCAPE_URL", "text/x-moz-url"})
            if (const QStringList lines = Lines(PayloadText(QString::fromLatin1(format))); !lines.isEmpty())
                candidates.append(lines.first());
        if (drag_ && IsBrowserTab(drag_->formats()))
            if (const QStringList lines = Lines(TabUrl(Payload(kTabUrlFormat))); !lines.isEmpty())
                candidates.append(lines.first());
        const auto url = std::find_if(candidates.begin(), candidates.end(), IsWebUrl);
        webUrl_ = url == candidates.end() ? QString() : *url;
    }
    return *webUrl_;
}

const QString& MimeDataObject::Html()
{
    if (!html_)
        html_ = PayloadText(QStringLiteral("text/html"));
    return *html_;
}

// When some path cannot be read here and the drag has a portal key, the paths are dropped and the
// key kept. An empty result therefore does not mean "no files" until portalKey_ has been checked
// too. Without a key the paths stay as they are.
const std::vector<std::string>& MimeDataObject::Files()
{
    if (!files_) {
        files_.emplace();
        const QByteArray& list = UriList();
        *files_ = LocalFilePaths(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
        // A sandboxed program's files come from the portal, asked once, when the list is read.
        if (drag_ && !AllReadable(*files_))
            if ((portalKey_ = PortalFilesKey(*drag_)))
                files_->clear();
    }
    return *files_;
}

const std::optional<MimeDataObject::Picture>& MimeDataObject::DraggedPicture()
{
    if (picture_)
        return *picture_;
    // The outer optional says the search was made, the inner one whether it found a picture, so a
    // failed search is not repeated.
    picture_.emplace();
    if (!drag_)
        return *picture_;
    // Chromium hands over the original file as application/octet-stream; other sources
    // offer image data, re-encoded. Never ask for XdndDirectSave0: that starts a save.
    const QString source = PictureSource(Html());
    // Order of preference: the original file, then PNG, then other image types as the drag lists
    // them. The first one that yields usable bytes is taken.
    QStringList formats;
    if (drag_->hasFormat(QStringLiteral("application/octet-stream")))
        formats.append(QStringLiteral("application/octet-stream"));
    if (drag_->hasFormat(QStringLiteral("image/png")))
        formats.append(QStringLiteral("image/png"));
    for (const QString& format : drag_->formats())
        if (format.startsWith(u"image/") && format != u"image/png")
            formats.append(format);
    std::optional<Picture> picture;
    for (const QString& format : formats) {
        QByteArray bytes = Payload(format);
        if (bytes.isEmpty())
            continue;
        const bool decodable = IsDecodablePicture(bytes);
        if (format == u"application/octet-stream" && !decodable && source.isEmpty())
            continue;  // not known to be a picture
        picture = Picture{std::move(bytes), {}, decodable};
        break;
    }
    if (!picture)
        return *picture_;

    QString name = Lines(PayloadText(QStringLiteral("application/x-moz-file-promise-dest-filename"))).value(0);
    if (name.isEmpty()) {
        // Without a promised name, the last part of the image's address is used, or of the web
        // link if the HTML has no image. A data: address holds the content itself, so it gives no
        // name.
        const QUrl url(source.isEmpty() ? WebUrl() : source);
        if (url.scheme() != u"data")
            name = url.fileName();
    }
    // Safe again after the suffix, which may make the name too long.
    picture->name = SafeFileName(NameWithPictureSuffix(SafeFileName(name, QStringLiteral("image")), picture->bytes),
                                 QStringLiteral("image"));
    *picture_ = std::move(picture);
    return *picture_;
}

void MimeDataObject::Prepare(const std::vector<CLIPFORMAT>& formats)
{
    for (const CLIPFORMAT format : formats) {
        if (format == CF_HDROP) {
            // Sets files_ and perhaps portalKey_, both of which the next test reads.
            Files();
            // The same order of choice as in FileList: a picture file is written only when no
            // portal, real files or source-written files come before it.
            if (!portalKey_ && files_->empty() && !writtenBySourceOnly_ && DraggedPicture() && pictureFile_.isEmpty())
                pictureFile_ = WriteDraggedPicture((*picture_)->name, (*picture_)->bytes);
        } else if (format != CF_DIB && !blocks_.count(format)) {
            // A missing value is stored too, so a format found empty is not worked out again.
            // CF_DIB is left to Render.
            blocks_[format] = BlockBytes(format);
        }
    }
}

// The bytes of a text, link or HTML entry; nothing when the drag holds none.
std::optional<std::string> MimeDataObject::BlockBytes(CLIPFORMAT format)
{
    // Returned even when it holds nothing: Prepare has already settled this format.
    if (const auto prepared = blocks_.find(format); prepared != blocks_.end())
        return prepared->second;
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
        const QString& text = Text();
        if (text.isEmpty())
            return std::nullopt;
        return format == CF_TEXT ? WithNul(WideToAnsi(text.toStdU16String())) : Utf16Block(text);
    }
    if (format == RegisterClipboardFormatA("UniformResourceLocator")) {
        if (WebUrl().isEmpty())
            return std::nullopt;
        return WithNul(Utf8ToAnsi(WebUrl().toStdString()));
    }
    if (format == RegisterClipboardFormatA("HTML Format")) {
        // Markup of nothing but white space counts as none; otherwise the block gets the text
        // untrimmed.
        if (Html().trimmed().isEmpty())
            return std::nullopt;
        return HtmlFormatBlock(Html());
    }
    return std::nullopt;
}

// Tries portal files, then local paths, files the source writes, and last a picture saved to a
// file. An empty list, unlike null, tells the target that files are still to come.
HGLOBAL MimeDataObject::FileList()
{
    Files();
    if (portalKey_) {
        portalFiles_ = std::make_shared<PortalFilesRequest>(*portalKey_);
        // Clearing the key keeps the portal from being asked twice; later calls find portalFiles_
        // and return the empty list again.
        portalKey_.reset();
    }
    if (portalFiles_)
        return CreateDropFiles({});
    if (!files_->empty())
        return CreateDropFiles(*files_);
    if (writtenBySourceOnly_) {
        // Not yet looked up when the object was made from type names alone; Create has done it
        // already.
        if (!writtenBySource_ && drag_)
            writtenBySource_ = SourceWrittenOfferOf(*drag_);
        return writtenBySource_ ? CreateDropFiles({}) : nullptr;
    }
    if (!DraggedPicture())
        return nullptr;
    // Prepare may have written the file already; a second read of the list reuses it.
    if (pictureFile_.isEmpty())
        pictureFile_ = WriteDraggedPicture((*picture_)->name, (*picture_)->bytes);
    if (pictureFile_.isEmpty())
        return nullptr;
    // Back to the file system's bytes, the form in which Files() holds its paths.
    const QByteArray path = QFile::encodeName(pictureFile_);
    return CreateDropFiles({std::string(path.constData(), static_cast<std::size_t>(path.size()))});
}

HGLOBAL MimeDataObject::Render(CLIPFORMAT format)
{
    // An object that has only been offered has nothing to read from yet.
    if (!opened_)
        return nullptr;
    if (format == CF_HDROP)
        return FileList();
    if (format == CF_DIB) {
        if (!dib_) {
            if (!DraggedPicture())
                return nullptr;
            // Decoded in full only here, and the finished block is kept, so later requests just
            // copy it into new global memory.
            const QImage image = QImage::fromData((*picture_)->bytes);
            if (image.isNull())
                return nullptr;
            dib_ = DibBlock(image);
        }
        return GlobalFromBytes(*dib_);
    }
    if (const std::optional<std::string> bytes = BlockBytes(format))
        return GlobalFromBytes(*bytes);
    return nullptr;
}

}  // namespace platform
