// Drags built the way real Linux programs build them (see the byte layouts observed under X11)
// must come out as the clipboard formats and bytes a Windows drop would carry.
#include "platform/x11/MimeDataObject.h"

#include "platform/winapi/Clipboard.h"
#include "platform/winapi/ClipboardBlocks.h"
#include "platform/winapi/CodePage.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/ShellDrop.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/AskedMimeData.h"
#include "support/DataObjectContents.h"

#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using platform::MimeDataObject;

namespace {

// Registered formats have no fixed number, so their ids are fetched by name at start-up.
// Registering the same name again gives the same id, which is why these values can be compared
// with the ones the object lists.
const CLIPFORMAT CF_URL = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("UniformResourceLocator"));
const CLIPFORMAT CF_HTML = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("HTML Format"));


// The object is counted by reference, so the pointer gives its reference back instead of deleting.
// A medium that names the object in pUnkForRelease holds a reference of its own, which
// ReleaseStgMedium gives back.
struct ObjectDeleter {
    void operator()(MimeDataObject* object) const { object->Release(); }
};
using ObjectPtr = std::unique_ptr<MimeDataObject, ObjectDeleter>;

// Takes over the reference that Create hands out. A test that reads the picture file must keep the
// pointer: in DroppedFiles(*Present(drag)) the object goes at the end of the full expression, and
// its file goes with it.
ObjectPtr Present(const QMimeData& drag)
{
    return ObjectPtr(MimeDataObject::Create(drag));
}

// Keeps the order of the enumerator, so comparing the result tests the order as well as the set.
// The checks are EXPECT because gtest allows ASSERT only in functions that return void.
std::vector<CLIPFORMAT> Formats(IDataObject& object)
{
    std::vector<CLIPFORMAT> formats;
    for (const FORMATETC& entry : ListedFormats(object)) {
        EXPECT_EQ(entry.ptd, nullptr);
        EXPECT_EQ(entry.dwAspect, DVASPECT_CONTENT);
        EXPECT_EQ(entry.lindex, -1);
        EXPECT_EQ(entry.tymed, TYMED_HGLOBAL);
        formats.push_back(entry.cfFormat);
    }
    return formats;
}

// Copies the format's bytes out before the medium is released. Any answer but S_OK becomes the
// text "<no data>", so a test can compare a refusal and a success in the same way.
std::string Bytes(IDataObject& object, CLIPFORMAT format)
{
    FORMATETC entry{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (object.GetData(&entry, &medium) != S_OK)
        return "<no data>";
    EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
    const char* data = static_cast<const char*>(GlobalLock(medium.hGlobal));
    // The length comes from GlobalSize and not from the first NUL, so terminators and inner NULs
    // count: "words" as CF_TEXT gives 6 bytes. The comparisons rely on the block being exactly as
    // large as its content.
    std::string bytes(data, GlobalSize(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return bytes;
}

// Gives the paths in list order. The result is empty both when the object refuses CF_HDROP and
// when it hands over a list without files, so a test that must tell the two apart has to look at
// Formats or Bytes.
std::vector<std::string> DroppedFiles(IDataObject& object)
{
    FORMATETC entry{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (object.GetData(&entry, &medium) != S_OK)
        return {};
    std::vector<std::string> files;
    // The index 0xFFFFFFFF asks DragQueryFileA for the number of files instead of a path.
    const UINT count = DragQueryFileA(medium.hGlobal, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[PATH_MAX_BYTES];
        DragQueryFileA(medium.hGlobal, i, path, PATH_MAX_BYTES);
        files.emplace_back(path);
    }
    ReleaseStgMedium(&medium);
    return files;
}

// Writes the low byte of each code unit first: U+4E2D becomes 2D 4E, and an ASCII letter is
// followed by a zero byte. A character beyond U+FFFF is two QChars and so takes four bytes. No
// terminator is added.
QByteArray Utf16Le(const QString& text, bool withBom)
{
    QByteArray bytes = withBom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Tests compare a file's content with a second call on the same picture, so they count on the
// encoder giving equal bytes for equal pixels.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Three by two: red, green, blue over white, black, half-transparent blue.
QImage SamplePicture()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(0, 1, qRgb(255, 255, 255));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    // Alpha 0 lets the white ground through completely, so the DIB test expects FF FF FF for this
    // pixel and no trace of the blue.
    image.setPixel(2, 1, qRgba(0, 0, 255, 0));
    return image;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The expected form of an 8-bit text block. Reading size() + 1 characters from c_str() takes in
// the terminator, so "ab" becomes the three bytes a, b, NUL.
std::string Z(const std::string& text)
{
    return std::string(text.c_str(), text.size() + 1);
}

// Reads one offset from the "HTML Format" header. The line break in the search text ties the key
// to the start of a line. The number begins after that break, the key and the colon, so for
// "StartHTML" it is 2 + 9 + 1 = 12 characters past the match.
unsigned long HeaderValue(const std::string& block, const std::string& key)
{
    const auto at = block.find("\r\n" + key + ":");
    EXPECT_NE(at, std::string::npos) << key;
    return std::stoul(block.substr(at + key.size() + 3, 10));
}

// The document and the fragment that the "HTML Format" offsets point at.
struct HtmlParts {
    std::string document;
    std::string fragment;
};

// Cuts the block by its own offsets. These count bytes from the start of the header, not of the
// document, so they go into substr unchanged. The end offsets point one past the last byte, hence
// the subtractions.
HtmlParts SplitHtmlFormat(const std::string& block)
{
    // rfind with position 0 can match only at the very beginning, which makes this a test for a
    // prefix.
    EXPECT_EQ(block.rfind("Version:1.0\r\nStartHTML:", 0), 0u);
    const unsigned long startHtml = HeaderValue(block, "StartHTML"), endHtml = HeaderValue(block, "EndHTML");
    const unsigned long startFragment = HeaderValue(block, "StartFragment");
    const unsigned long endFragment = HeaderValue(block, "EndFragment");
    EXPECT_EQ(block.substr(startHtml - 2, 2), "\r\n");  // the document follows the header at once
    EXPECT_EQ(endHtml + 1, block.size());               // then only the closing NUL
    EXPECT_EQ(block.back(), '\0');
    return {block.substr(startHtml, endHtml - startHtml), block.substr(startFragment, endFragment - startFragment)};
}

// ---------------------------------------------------------------------------------------------
// The sources, as Qt 6.4 hands their drags over (text/x-moz-url folded into text/uri-list).

void ChromiumLink(QMimeData& drag)
{
    // The address comes as a list, as text and with a title, while the page is UTF-16 with a byte
    // order mark. The text stays a text drop although it equals the link, unlike text that repeats
    // a file list.
    drag.setData("text/uri-list", "https://example.org/a?b=1");
    drag.setData("text/plain", "https://example.org/a?b=1");
    drag.setData("text/html", Utf16Le(QStringLiteral("<a href=\"https://example.org/a?b=1\">Example é</a>"), true));
    drag.setData("_NETSCAPE_URL", "https://example.org/a?b=1\nExample \xC3\xA9");
    drag.setData("chromium/x-renderer-taint", "");
}

// The Chinese characters show which encoding each output uses: GBK or UTF-16 for the text formats
// and UTF-8 for the page. The bare line feed in the text is expected to come through unchanged.
void ChromiumSelection(QMimeData& drag)
{
    drag.setData("text/plain", "Weekly \xE4\xB8\xAD\xE6\x96\x87\nsecond line");
    drag.setData("text/html", Utf16Le(QStringLiteral("<span style=\"color: rgb(0, 0, 0);\">Weekly 中文</span>"
                                                     "<br class=\"Apple-interchange-newline\">"),
                                      true));
    drag.setData("chromium/x-drag-id", "7");
}

// The picture's bytes arrive under a type that does not say they are a picture, so they have to be
// recognised by content. The only name on offer is the last part of the address, with its space
// written as %20.
void ChromiumPicture(QMimeData& drag)
{
    drag.setData("text/uri-list", "https://example.org/img/photo%20one.png");
    drag.setData("text/plain", "https://example.org/img/photo%20one.png");
    drag.setData("_NETSCAPE_URL", "https://example.org/img/photo%20one.png\nA cat");
    drag.setData("text/html", Utf16Le(QStringLiteral("<img src=\"https://example.org/img/photo%20one.png\" alt=\"A cat\">"), true));
    drag.setData("XdndDirectSave0", "");
    drag.setData("application/octet-stream", Png(SamplePicture()));
}

const char* const firefoxMeta = "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">";

void FirefoxLink(QMimeData& drag)
{
    drag.setData("text/uri-list", "https://example.org/path/");
    drag.setData("_NETSCAPE_URL", "https://example.org/path/\nThe title");
    drag.setData("text/x-moz-url-desc", Utf16Le(QStringLiteral("The title"), false));
    drag.setData("text/html", QByteArray(firefoxMeta) + "<a href=\"https://example.org/path/\">The title</a>");
    drag.setData("text/plain", "https://example.org/path/");
}

// Two of the picture types are offered without bytes, so the type names alone do not say what the
// drag holds. The promised name ends in .jpg while the bytes are PNG, and the file is expected to
// follow the bytes.
void FirefoxPicture(QMimeData& drag)
{
    drag.setData("text/uri-list", "https://example.org/img/cat.jpg");
    drag.setData("_NETSCAPE_URL", "https://example.org/img/cat.jpg\ncat");
    drag.setData("text/html", QByteArray(firefoxMeta) + "<img src=\"https://example.org/img/cat.jpg\" alt=\"cat\">");
    drag.setData("image/png", Png(SamplePicture()));  // re-encoded, whatever the original was
    drag.setData("image/jpg", "");
    drag.setData("image/gif", "");
    drag.setData("application/x-moz-file-promise-dest-filename", Utf16Le(QStringLiteral("cat.jpg"), false));
    drag.setData("XdndDirectSave0", "");
}

// The same picture, to be saved under a name its address does not give.
void FirefoxPictureSavedAs(QMimeData& drag)
{
    // setData replaces what a type held before, so this call must come first for the new name to
    // win.
    FirefoxPicture(drag);
    drag.setData("application/x-moz-file-promise-dest-filename", Utf16Le(QStringLiteral("saved as.jpg"), false));
}

// Konsole's selection as a page: UTF-8, with a NUL after each double-width character (the cell it
// also covers). Two NULs, both at odd offsets, in 164 bytes.
const QByteArray konsoleHtml = QByteArray("<span style=\"font-family:monospace\"><span style=\"color:#fcfcfc;"
                                          "background-color:#232627;\">$ cat \xE4\xB8\xAD") +
                               '\0' + "\xE6\x96\x87" + '\0' + " notes, kept for the first day of the year</span><br></span>";

// The plain text has none of the NULs that the page has, so it shows what the page's text should
// read like.
void KonsoleSelection(QMimeData& drag)
{
    drag.setData("text/plain", "$ cat \xE4\xB8\xAD\xE6\x96\x87 notes, kept for the first day of the year");
    drag.setData("text/html", konsoleHtml);
}

// A tab dragged out of Firefox's tab strip: its address only, UTF-16LE without a terminator.
void FirefoxTab(QMimeData& drag)
{
    // The tab type is empty and counts by its presence. Without it the internal text is not taken
    // for a link.
    drag.setData("application/x-moz-tabbrowser-tab", "");
    drag.setData("text/x-moz-text-internal", Utf16Le(QStringLiteral("https://example.org/news/today?x=1"), false));
}

// The same text under two type names must still give one CF_TEXT and one CF_UNICODETEXT.
void GtkText(QMimeData& drag)
{
    drag.setData("text/plain;charset=utf-8", "gtk \xE2\x9C\x93 text");
    drag.setData("text/plain", "gtk \xE2\x9C\x93 text");
}

// One link in three forms, which must be listed as a single CF_URL. Plain text is offered only
// with a charset in its type name, and the case expects both text formats from it all the same.
void GtkLink(QMimeData& drag)
{
    drag.setData("text/uri-list", "https://example.net/x\r\n");
    drag.setData("text/x-moz-url", Utf16Le(QStringLiteral("https://example.net/x\nExample net"), false));
    drag.setData("text/plain;charset=utf-8", "https://example.net/x");
}

// A complete page with its own head and a body that has an attribute. No text type comes with it,
// and the case expects none to be made from the page.
void GtkDocument(QMimeData& drag)
{
    drag.setData("text/html", "<html><head><title>T</title></head><body class=\"b\"><p>x \xC3\xA9</p></body></html>");
}

// The text is the file list byte for byte, so the case expects CF_HDROP alone: a text drop here
// would only repeat the files.
void FileManagerFiles(QMimeData& drag)
{
    const QByteArray list = "file:///tmp/two%20words%20%C3%A9.txt\r\nfile:///tmp/b.txt\r\n";
    drag.setData("text/uri-list", list);
    drag.setData("application/x-fmlist-ptr", "\x01\x02");
    drag.setData("text/plain;charset=utf-8", list);
    drag.setData("text/plain", list);
}

// One type has bytes but gives no clipboard format, the other names a picture but is empty.
// Neither may leave an entry in the list.
void NothingUsable(QMimeData& drag)
{
    drag.setData("application/x-fmlist-ptr", "\x01\x02");
    drag.setData("image/jpg", "");
}

// An archive manager: it writes the member itself where the drop names (an empty file list here).
void ArchiverMember(QMimeData& drag)
{
    // Both types are empty, so the source is known by what it offers. XdndDirectSave0 by itself
    // does not mark such a source: the browser pictures offer it too, and their cases expect
    // WrittenBySource to be empty.
    drag.setData("XdndDirectSave0", "");
    drag.setData("XdndEngrampa0", "");
}

// KDE's Ark: no data, only the D-Bus service and object path to ask for the extraction.
void ArkMember(QMimeData& drag)
{
    drag.setData("application/x-kde-ark-dndextract-service", "org.kde.ark-4242");
    drag.setData("application/x-kde-ark-dndextract-path", "/DndExtract/1");
}

// One program's drag and what must come of it. The formats stand in the order in which the object
// has to list them, because the first test compares the two vectors as they are.
struct SourceCase {
    const char* name;
    std::function<void(QMimeData&)> build;
    std::vector<CLIPFORMAT> formats;
    bool writtenBySource = false;  // the source writes the files itself
};

class Source : public ::testing::TestWithParam<SourceCase> {};

// AskedMimeData notes the types that are read from it. The test compares the list, then fetches
// each expected format, so that an entry which is listed but cannot be delivered fails too.
TEST_P(Source, ListsItsEntriesInTheFixedOrderAndNeverAsksForDirectSave)
{
    AskedMimeData drag;
    GetParam().build(drag);
    const ObjectPtr object = Present(drag);
    EXPECT_EQ(Formats(*object), GetParam().formats);
    for (CLIPFORMAT format : GetParam().formats)
        EXPECT_NE(Bytes(*object, format), "<no data>") << format;
    // In the direct save protocol, requesting this type is itself the order to write the file. The
    // check comes after the fetches, so it covers them as well as the listing.
    EXPECT_FALSE(drag.asked.contains(QStringLiteral("XdndDirectSave0")));
    EXPECT_EQ(object->WrittenBySource().has_value(), GetParam().writtenBySource);
}

// Follows a drag in two stages. While it passes over, Offered can go only by the type names, so it
// promises formats but hands out no data. Open then gives it the drag, and exactly the formats in
// the case's list must deliver.
TEST_P(Source, PassingOverAsksForNoDataAndTheDropGivesWhatTheDragHolds)
{
    AskedMimeData drag;
    GetParam().build(drag);
    const ObjectPtr object(MimeDataObject::Offered(drag));
    const std::vector<CLIPFORMAT> promised = Formats(*object);
    for (CLIPFORMAT format : promised)
        EXPECT_EQ(Bytes(*object, format), "<no data>") << format;
    EXPECT_TRUE(drag.asked.isEmpty()) << drag.asked.join(u' ').toStdString();

    object->Open(drag);
    for (CLIPFORMAT format : promised) {
        // A promise made from type names may turn out empty once the data can be read, so a
        // promised format that is not in the case's list has to answer "<no data>".
        const bool held = std::find(GetParam().formats.begin(), GetParam().formats.end(), format) !=
                          GetParam().formats.end();
        EXPECT_EQ(Bytes(*object, format) != "<no data>", held) << format;
    }
    // The other direction: a format that the drag really holds must have been promised before the
    // drop, since a target decides by that list whether it accepts.
    for (CLIPFORMAT format : GetParam().formats)
        EXPECT_NE(std::find(promised.begin(), promised.end(), format), promised.end()) << format;
    EXPECT_EQ(object->WrittenBySource().has_value(), GetParam().writtenBySource);
    EXPECT_FALSE(drag.asked.contains(QStringLiteral("XdndDirectSave0")));
}

// The drag as read off the window's thread: every type it offered listed, only the read ones held.
class ReadPart final : public QMimeData {
public:
    // Copies the bytes at once, so this object does not refer to the drag afterwards.
    ReadPart(const QMimeData& drag, const QStringList& read) : offered_(drag.formats())
    {
        for (const QString& type : read)
            bytes_[type] = drag.data(type);
    }
    QStringList formats() const override { return offered_; }

protected:
    // A type that was offered but not read gives an invalid QVariant, the same as a type without
    // data. If TypesFor leaves out a type that a format needs, the gap therefore shows in the
    // comparison.
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        return bytes_.count(type) ? QVariant(bytes_.at(type)) : QVariant();
    }

private:
    QStringList offered_;
    std::map<QString, QByteArray> bytes_;
};

// A file list's files by name and bytes: a dragged picture's file stands in a folder of its own.
std::vector<std::pair<std::string, std::string>> NamedFiles(IDataObject& object)
{
    // Compares by name and content because two objects made from one drag put their picture in
    // different folders. A path that cannot be opened counts as empty content, so lists naming
    // files that need not exist still compare by name.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& path : DroppedFiles(object)) {
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::ReadOnly);
        files.emplace_back(QFileInfo(file).fileName().toStdString(), file.readAll().toStdString());
    }
    return files;
}

// For each format that the whole drag yields, a new object is given only the types TypesFor names.
// After Prepare and LetGo it must still deliver what the object with the complete drag delivers.
TEST_P(Source, TheTypesAFormatIsReadFromGiveItWholeAndPreparedItNeedsTheDragNoMore)
{
    QMimeData drag;
    GetParam().build(drag);
    const ObjectPtr whole = Present(drag);
    for (const CLIPFORMAT format : Formats(*whole)) {
        const ObjectPtr object(MimeDataObject::Offered(drag));
        // Files the source writes itself are begun in the drop, which Qt keeps then.
        if (object->WrittenBySourceOnly())
            continue;
        const ReadPart read(drag, object->TypesFor({format}));
        object->Open(read);
        // Prepare has to come before LetGo, because a format that was not read by then answers
        // "<no data>". LetGo in turn comes before the end of the loop body, where read is
        // destroyed ahead of object.
        object->Prepare({format});
        object->LetGo();
        // Files are compared by name and content and other formats byte by byte. CF_DIB is not
        // compared here; a test of its own further down checks its bytes.
        if (format == CF_HDROP)
            EXPECT_EQ(NamedFiles(*object), NamedFiles(*whole));
        else if (format != CF_DIB)
            EXPECT_EQ(Bytes(*object, format), Bytes(*whole, format)) << format;
    }
}

TEST(MimeDataObjectDrop, AsksOnlyForWhatTheFormatsAskedForNeedAndNothingOnceTheDragIsGone)
{
    AskedMimeData drag;
    drag.setText(QStringLiteral("words"));
    drag.setHtml(QStringLiteral("<p>words</p>"));
    // The pixels are left unset, as the test looks at whether the picture is read and not at what
    // it shows.
    drag.setData(QStringLiteral("image/png"), Png(QImage(4, 4, QImage::Format_RGB32)));
    const ObjectPtr object(MimeDataObject::Offered(drag));
    object->Open(drag);

    // Five letters of two bytes and a terminator of two make 12 bytes. The list of asked types
    // then holds a single entry, so the page and the picture were left alone.
    EXPECT_EQ(Bytes(*object, CF_UNICODETEXT), (Utf16Le(QStringLiteral("words"), false) + QByteArray(2, '\0')).toStdString());
    EXPECT_EQ(drag.asked, QStringList{QStringLiteral("text/plain")});

    object->LetGo();
    // CF_TEXT is asked for here for the first time, yet it is delivered: both text formats come
    // from the one reading of text/plain. The page and the picture were not read before LetGo, so
    // they are lost.
    EXPECT_EQ(Bytes(*object, CF_TEXT), std::string("words", 6)) << "what was read stays";
    EXPECT_EQ(Bytes(*object, CF_HTML), "<no data>");
    EXPECT_EQ(Bytes(*object, CF_DIB), "<no data>");
    EXPECT_EQ(drag.asked, QStringList{QStringLiteral("text/plain")});
}

INSTANTIATE_TEST_SUITE_P(Programs, Source,
    ::testing::Values(
        SourceCase{"ChromiumLink", ChromiumLink, {CF_TEXT, CF_UNICODETEXT, CF_URL, CF_HTML}},
        SourceCase{"ChromiumSelection", ChromiumSelection, {CF_TEXT, CF_UNICODETEXT, CF_HTML}},
        SourceCase{"ChromiumPicture", ChromiumPicture, {CF_TEXT, CF_UNICODETEXT, CF_URL, CF_HTML, CF_HDROP, CF_DIB}},
        SourceCase{"FirefoxLink", FirefoxLink, {CF_TEXT, CF_UNICODETEXT, CF_URL, CF_HTML}},
        SourceCase{"FirefoxPicture", FirefoxPicture, {CF_URL, CF_HTML, CF_HDROP, CF_DIB}},
        SourceCase{"FirefoxPictureSavedAs", FirefoxPictureSavedAs, {CF_URL, CF_HTML, CF_HDROP, CF_DIB}},
        SourceCase{"FirefoxTab", FirefoxTab, {CF_URL}},
        SourceCase{"KonsoleSelection", KonsoleSelection, {CF_TEXT, CF_UNICODETEXT, CF_HTML}},
        SourceCase{"GtkText", GtkText, {CF_TEXT, CF_UNICODETEXT}},
        SourceCase{"GtkLink", GtkLink, {CF_TEXT, CF_UNICODETEXT, CF_URL}},
        SourceCase{"GtkDocument", GtkDocument, {CF_HTML}},
        SourceCase{"FileManagerFiles", FileManagerFiles, {CF_HDROP}},
        SourceCase{"ArchiverMember", ArchiverMember, {CF_HDROP}, true},
        SourceCase{"ArkMember", ArkMember, {CF_HDROP}, true},
        SourceCase{"NothingUsable", NothingUsable, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock a source's answer is timed by; a source moves it on instead of taking the time.
qint64 fakeNow = 0;
// Counts in milliseconds and is not set back between cases, so a test may depend on differences
// but not on the value itself.
qint64 FakeClock() { return fakeNow; }

struct PauseCase {
    const char* name;
    qint64 pauseMs;  // how long the source keeps the first format back, then hands over nothing
    bool stalled;
};
// gtest finds this function by the type of its argument and prints the case by name instead of as
// raw bytes.
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

// A source that offers types but returns nothing for them. Only the first question costs time on
// the fake clock; later ones are answered at once.
class PausingMimeData : public AskedMimeData {
public:
    explicit PausingMimeData(qint64 pauseMs) : pauseMs_(pauseMs) {}

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        // The base call comes first because it records the question: the size is 1 just after the
        // first one. Its result is dropped, so the stored text and page do not get out.
        AskedMimeData::retrieveData(format, type);
        if (asked.size() == 1)
            fakeNow += pauseMs_;
        return {};
    }

private:
    qint64 pauseMs_;
};

class MimeDataObjectPause : public ::testing::TestWithParam<PauseCase> {
protected:
    // The clock is shared by all objects, so TearDown must take it out again or later tests would
    // run on time that stands still.
    void SetUp() override { MimeDataObject::SetClock(FakeClock); }
    void TearDown() override { MimeDataObject::SetClock(nullptr); }
};

// Both cases get no data, and only the time taken tells them apart. With 0 ms the page is still
// asked for after the text and Failure stays empty. With 3600 * 1000 ms, an hour, the page is not
// asked for and Failure gives the reason.
TEST_P(MimeDataObjectPause, OnlyASourceThatStalledIsNotAskedAgainAndTheDropSaysSo)
{
    PausingMimeData drag(GetParam().pauseMs);
    drag.setText(QStringLiteral("words"));
    drag.setHtml(QStringLiteral("<p>words</p>"));
    const ObjectPtr object(MimeDataObject::Offered(drag));
    object->Open(drag);
    EXPECT_EQ(Bytes(*object, CF_TEXT), "<no data>");
    EXPECT_EQ(Bytes(*object, CF_HTML), "<no data>");
    EXPECT_EQ(drag.asked.first(), QStringLiteral("text/plain"));
    if (GetParam().stalled) {
        EXPECT_FALSE(drag.asked.contains(QStringLiteral("text/html"))) << "asked only once";
        EXPECT_EQ(object->Failure(), "the program the drag came from did not hand over its data");
    } else {
        EXPECT_TRUE(drag.asked.contains(QStringLiteral("text/html"))) << "an empty answer is no stall";
        EXPECT_EQ(object->Failure(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, MimeDataObjectPause,
    ::testing::Values(PauseCase{"AnswersEmptyAtOnce", 0, false}, PauseCase{"StallsForAnHour", 3600 * 1000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(MimeDataObjectText, IsSystemCodePageTextAndUtf16EachEndedByNul)
{
    // The code page belongs to the whole process, so it is saved here and put back before the
    // checks.
    const platform::CodePage saved = platform::SystemCodePage();
    platform::SetSystemCodePage("GBK");
    QMimeData drag;
    ChromiumSelection(drag);
    const ObjectPtr object = Present(drag);
    platform::SetSystemCodePage(saved);

    // The code page has already been put back, yet GBK bytes are expected: the one in force when
    // the object was made decides, not the one in force when the data is fetched.
    EXPECT_EQ(Bytes(*object, CF_TEXT), Z("Weekly \xD6\xD0\xCE\xC4\nsecond line"));
    // The text has 21 code units, so with the terminator the block must be 22 * 2 = 44 bytes.
    const std::u16string wide = u"Weekly \u4E2D\u6587\nsecond line";
    EXPECT_EQ(Bytes(*object, CF_UNICODETEXT),
              std::string(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * 2));
}

struct FileManagerTextCase {
    const char* name;
    QByteArray text;
    std::vector<CLIPFORMAT> formats;
};

class FileManagerText : public ::testing::TestWithParam<FileManagerTextCase> {};

// Text that says nothing beyond the files in text/uri-list must not become a text drop. A missing
// file, additional words or paths without a separator make it text of its own, and then both text
// formats are listed before the files.
TEST_P(FileManagerText, IsNoTextDropWhenItIsTheFileListInAnyLayout)
{
    QMimeData drag;
    // The first name holds a space, so a text with all paths on one line cannot simply be split at
    // spaces. The third name is not ASCII, which makes the encoded and the plain spelling differ.
    drag.setData("text/uri-list", "file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\nfile:///tmp/%E4%B8%AD\r\n");
    drag.setData("text/plain", GetParam().text);
    EXPECT_EQ(Formats(*Present(drag)), GetParam().formats);
}

const std::vector<CLIPFORMAT> kListOnly{CF_HDROP};
const std::vector<CLIPFORMAT> kTextAndList{CF_TEXT, CF_UNICODETEXT, CF_HDROP};

INSTANTIATE_TEST_SUITE_P(
    Layouts, FileManagerText,
    ::testing::Values(
        FileManagerTextCase{"UrisOnePerLine", "file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\nfile:///tmp/%E4%B8%AD\r\n", kListOnly},
        FileManagerTextCase{"UrisNotEncodedOnePerLine", "file:///tmp/a b.txt\nfile:///tmp/c.txt\nfile:///tmp/\xE4\xB8\xAD\n", kListOnly},
        FileManagerTextCase{"PathsOnePerLine", "/tmp/a b.txt\n/tmp/c.txt\n/tmp/\xE4\xB8\xAD\n", kListOnly},
        FileManagerTextCase{"PathsOnOneLineBetweenSpaces", "/tmp/a b.txt /tmp/c.txt /tmp/\xE4\xB8\xAD", kListOnly},
        FileManagerTextCase{"UrisOnOneLineWithTerminator", QByteArray("file:///tmp/a%20b.txt file:///tmp/c.txt file:///tmp/%E4%B8%AD") + '\0', kListOnly},
        FileManagerTextCase{"OneFileMissing", "/tmp/a b.txt /tmp/c.txt", kTextAndList},
        FileManagerTextCase{"SomethingMore", "/tmp/a b.txt /tmp/c.txt /tmp/\xE4\xB8\xAD and more", kTextAndList},
        FileManagerTextCase{"PathsGluedTogether", "/tmp/a b.txt/tmp/c.txt /tmp/\xE4\xB8\xAD", kTextAndList},
        FileManagerTextCase{"Notes", "notes about /tmp/a.txt", kTextAndList}),
    [](const auto& info) { return std::string(info.param.name); });

// Payloads with a NUL inside are built with an explicit length, since a QByteArray made from a
// bare literal would end at the first NUL.
struct MimeTextCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

class MimeText : public ::testing::TestWithParam<MimeTextCase> {};

// The cases fix these rules: a byte order mark decides at once, without one the bytes themselves
// must show UTF-16, NULs at the end are dropped, and NULs inside UTF-8 text stay as characters.
TEST_P(MimeText, IsUtf16OnlyWhenItIsUtf16)
{
    EXPECT_EQ(platform::DecodeMimeText(GetParam().bytes), GetParam().text);
}

// No single sign is enough. Konsole's page has NULs at odd offsets like UTF-16LE and is still
// UTF-8. The last case is the reverse: 61 00 to 68 00 followed by C3 A9 is valid UTF-8 as a whole,
// ending in what would be an "é", and is still UTF-16LE.
INSTANTIATE_TEST_SUITE_P(
    Payloads, MimeText,
    ::testing::Values(
        MimeTextCase{"Utf8", "a\xC3\xA9", QStringLiteral("a\u00E9")},
        MimeTextCase{"Utf8WithTerminator", QByteArray("a\xC3\xA9z\0", 5), QStringLiteral("a\u00E9z")},
        MimeTextCase{"Utf8WithTwoTerminators", QByteArray("abc\0\0", 5), QStringLiteral("abc")},
        MimeTextCase{"Utf8WithAStrayNul", QByteArray("abcd\0efgh", 9), QStringLiteral("abcd") + QChar(u'\0') + QStringLiteral("efgh")},
        MimeTextCase{"Utf8WithNulsOnBothSides", QByteArray("ab\0c\0\0ef", 8), QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("c") + QChar(u'\0') + QChar(u'\0') + QStringLiteral("ef")},
        MimeTextCase{"Utf16LeMostlyChinese", Utf16Le(QStringLiteral("\u4E2D\u6587\u540D.png"), false), QStringLiteral("\u4E2D\u6587\u540D.png")},
        MimeTextCase{"Utf16LeWithBom", Utf16Le(QStringLiteral("a\u4E2D"), true), QStringLiteral("a\u4E2D")},
        MimeTextCase{"Utf16LeWithoutBom", Utf16Le(QStringLiteral("ab\u00E9"), false), QStringLiteral("ab\u00E9")},
        MimeTextCase{"Utf16LeWithoutBomWithTerminator", Utf16Le(QStringLiteral("ab"), false) + QByteArray(2, '\0'),
                     QStringLiteral("ab")},
        MimeTextCase{"Utf16BeWithBom", QByteArray("\xFE\xFF\0a\x4E\x2D", 6), QStringLiteral("a\u4E2D")},
        MimeTextCase{"Utf16BeWithoutBom", QByteArray("\0a\0b\0c", 6), QStringLiteral("abc")},
        MimeTextCase{"Utf16LeLatinPageWithoutBom", Utf16Le(QStringLiteral("<p>caf\u00E9 \u4E2D</p>"), false),
                     QStringLiteral("<p>caf\u00E9 \u4E2D</p>")},
        MimeTextCase{"Utf16LeAsciiPageWithoutBom", Utf16Le(QStringLiteral("<b>x</b>"), false), QStringLiteral("<b>x</b>")},
        MimeTextCase{"Utf8WithANulAfterEachWideCharacter", konsoleHtml, QString::fromUtf8(konsoleHtml)},
        MimeTextCase{"Utf8WideCharactersEachPaddedWithNul", QByteArray("\xE4\xB8\xAD\0\xE6\x96\x87\0\xE5\x90\x8D\0", 12),
                     QStringLiteral("\u4E2D") + QChar(u'\0') + QStringLiteral("\u6587") + QChar(u'\0') + QStringLiteral("\u540D")},
        MimeTextCase{"Utf16LeLatinWithCharactersThatLookLikeUtf8", Utf16Le(QStringLiteral("abcdefgh\uA9C3"), false),
                     QStringLiteral("abcdefgh\uA9C3")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MimeDataObjectUrl, FirefoxTabIsTheLinkItCarries)
{
    QMimeData tab;
    FirefoxTab(tab);
    EXPECT_EQ(Bytes(*Present(tab), CF_URL), Z("https://example.org/news/today?x=1"));

    QMimeData internalTextAlone;  // the internal text without the tab is no link
    internalTextAlone.setData("text/x-moz-text-internal", Utf16Le(QStringLiteral("https://example.org/"), false));
    // The whole list must be empty, so the internal text may not turn up as CF_TEXT either.
    EXPECT_EQ(Formats(*Present(internalTextAlone)), std::vector<CLIPFORMAT>{});

    QMimeData localTab;  // a tab showing a local file is no web link either
    localTab.setData("application/x-moz-tabbrowser-tab", "");
    localTab.setData("text/x-moz-text-internal", Utf16Le(QStringLiteral("file:///etc/passwd"), false));
    EXPECT_EQ(Formats(*Present(localTab)), std::vector<CLIPFORMAT>{});
}

TEST(MimeDataObjectHtml, KonsolePageIsReadAsUtf8AndKeepsItsWholeText)
{
    // These checks guard the sample itself. An even length with its NULs at odd offsets is what
    // makes the page look like UTF-16LE; a changed sample could lose that and the test would pass
    // without proving anything.
    ASSERT_EQ(konsoleHtml.size(), 164);
    ASSERT_EQ(konsoleHtml.count('\0'), 2);
    ASSERT_TRUE(konsoleHtml.indexOf('\0') % 2 == 1 && konsoleHtml.lastIndexOf('\0') % 2 == 1);
    QMimeData drag;
    KonsoleSelection(drag);
    const std::string fragment = SplitHtmlFormat(Bytes(*Present(drag), CF_HTML)).fragment;
    // The expected page has no NULs, although DecodeMimeText keeps them as characters. They must
    // be gone by the time the block is built, as a reader that stops at the first NUL would lose
    // the rest of the page.
    EXPECT_EQ(fragment, "<span style=\"font-family:monospace\"><span style=\"color:#fcfcfc;background-color:#232627;\">"
                        "$ cat \xE4\xB8\xAD\xE6\x96\x87 notes, kept for the first day of the year</span><br></span>");
}

TEST(MimeDataObjectUrl, IsTheFirstWebUrlAsEightBitText)
{
    QMimeData chromium;
    ChromiumLink(chromium);
    EXPECT_EQ(Bytes(*Present(chromium), CF_URL), Z("https://example.org/a?b=1"));

    QMimeData gtk;  // only the UTF-16 text/x-moz-url, as a GTK source may offer it
    gtk.setData("text/x-moz-url", Utf16Le(QStringLiteral("https://example.net/\u00E9\nTitle"), false));
    // The "é" comes out as its two UTF-8 bytes, not percent-encoded, and the title after the line
    // feed is left off.
    EXPECT_EQ(Bytes(*Present(gtk), CF_URL), Z("https://example.net/\xC3\xA9"));

    QMimeData mixed;  // files and a link: the link is the URL, the files stay files
    mixed.setData("text/uri-list", "# comment\r\nfile:///tmp/a.txt\r\nhttp://example.com/b\r\n");
    const ObjectPtr object = Present(mixed);
    EXPECT_EQ(Bytes(*object, CF_URL), Z("http://example.com/b"));
    EXPECT_EQ(DroppedFiles(*object), (std::vector<std::string>{"/tmp/a.txt"}));
}

TEST(MimeDataObjectFiles, AreTheDecodedLocalPathsInDropOrder)
{
    QMimeData drag;
    FileManagerFiles(drag);
    // %20 becomes a space and %C3%A9 the two bytes of "é", since a file list holds paths and not
    // addresses.
    EXPECT_EQ(DroppedFiles(*Present(drag)), (std::vector<std::string>{"/tmp/two words \xC3\xA9.txt", "/tmp/b.txt"}));
}

TEST(MimeDataObjectFiles, AreTheFileSystemsBytesInEveryCodePage)
{
    const platform::CodePage saved = platform::SystemCodePage();
    // A path is a row of bytes, not text, so both code pages must give the same result. B1 A8 B8
    // E6 and FF 80 are not valid UTF-8 and would be damaged on a way through a string. The last
    // address names another host, so it has no local path and is left out.
    for (const char* cp : {"GBK", "UTF-8"}) {
        platform::SetSystemCodePage(cp);
        QMimeData drag;
        drag.setData("text/uri-list", "file:///tmp/%E6%8A%A5%E5%91%8A%20%C3%A9.txt\r\nfile:///tmp/%B1%A8%B8%E6\r\n"
                                      "file:///tmp/bad%FF%80\r\nfile://elsewhere.example/x\r\n");
        const std::vector<std::string> files = DroppedFiles(*Present(drag));
        platform::SetSystemCodePage(saved);
        EXPECT_EQ(files, (std::vector<std::string>{"/tmp/\xE6\x8A\xA5\xE5\x91\x8A \xC3\xA9.txt", "/tmp/\xB1\xA8\xB8\xE6",
                                                   "/tmp/bad\xFF\x80"}))
            << cp;
    }
}

// ---------------------------------------------------------------------------------------------

struct HtmlCase {
    const char* name;
    std::function<void(QMimeData&)> build;
    std::string document;
    std::string fragment;
};

class HtmlFormat : public ::testing::TestWithParam<HtmlCase> {};

// The document and the fragment are cut out by the offsets in the header, so an offset that is
// wrong by one byte shows as a missing or additional character.
TEST_P(HtmlFormat, OffsetsPointExactlyAtTheDocumentAndTheFragment)
{
    QMimeData drag;
    GetParam().build(drag);
    const HtmlParts parts = SplitHtmlFormat(Bytes(*Present(drag), CF_HTML));
    EXPECT_EQ(parts.document, GetParam().document);
    EXPECT_EQ(parts.fragment, GetParam().fragment);
}

// A bare fragment is wrapped in a page with markers around it. A complete page is kept as it is,
// with the content of its body as the fragment. The emoji is two UTF-16 units in the source and
// must come out as the four bytes F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(Sources, HtmlFormat,
    ::testing::Values(
        HtmlCase{"ChromiumUtf16Fragment", ChromiumLink,
                 "<html><body><!--StartFragment--><a href=\"https://example.org/a?b=1\">Example \xC3\xA9</a>"
                 "<!--EndFragment--></body></html>",
                 "<a href=\"https://example.org/a?b=1\">Example \xC3\xA9</a>"},
        HtmlCase{"ChromiumSelection", ChromiumSelection,
                 "<html><body><!--StartFragment--><span style=\"color: rgb(0, 0, 0);\">Weekly \xE4\xB8\xAD\xE6\x96\x87</span>"
                 "<br class=\"Apple-interchange-newline\"><!--EndFragment--></body></html>",
                 "<span style=\"color: rgb(0, 0, 0);\">Weekly \xE4\xB8\xAD\xE6\x96\x87</span>"
                 "<br class=\"Apple-interchange-newline\">"},
        HtmlCase{"FirefoxCharsetPrefixMovesIntoTheHead", FirefoxLink,
                 std::string("<html><head>") + firefoxMeta +
                     "</head><body><!--StartFragment--><a href=\"https://example.org/path/\">The title</a>"
                     "<!--EndFragment--></body></html>",
                 "<a href=\"https://example.org/path/\">The title</a>"},
        HtmlCase{"WholeDocumentKeptWithTheBodyAsFragment", GtkDocument,
                 "<html><head><title>T</title></head><body class=\"b\"><p>x \xC3\xA9</p></body></html>",
                 "<p>x \xC3\xA9</p>"},
        HtmlCase{"WholeDocumentWithMarkers",
                 [](QMimeData& d) {
                     // Markers that the source set itself take precedence over the body: "a" and
                     // "c" remain in the document but stay outside the fragment, and no second
                     // pair is added.
                     d.setData("text/html", "<html><body>a<!--StartFragment--><b>b</b><!--EndFragment-->c</body></html>");
                 },
                 "<html><body>a<!--StartFragment--><b>b</b><!--EndFragment-->c</body></html>", "<b>b</b>"},
        HtmlCase{"Utf16WithoutMarkEmojiAndTrailingNul",
                 [](QMimeData& d) { d.setData("text/html", Utf16Le(QStringLiteral("<i>\U0001F600</i>") + QChar(0), false)); },
                 "<html><body><!--StartFragment--><i>\xF0\x9F\x98\x80</i><!--EndFragment--></body></html>",
                 "<i>\xF0\x9F\x98\x80</i>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

std::string FileContents(const std::string& path)
{
    // The check on open keeps a missing file from passing as an empty one.
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

TEST(MimeDataObjectPicture, ChromiumsOriginalBytesBecomeAPrivateFileNamedAfterThePicture)
{
    QMimeData drag;
    ChromiumPicture(drag);
    const ObjectPtr object = Present(drag);

    // The umask is set around the request for the list because the file is made then, not together
    // with the object. It applies to the whole process, so it is restored before an ASSERT could
    // leave the test.
    const mode_t previous = ::umask(022);
    const std::vector<std::string> files = DroppedFiles(*object);
    ::umask(previous);
    ASSERT_EQ(files.size(), 1u);
    const QFileInfo file(QString::fromStdString(files[0]));
    EXPECT_EQ(file.fileName(), QStringLiteral("photo one.png"));
    // The file must hold the source's own bytes; decoding and saving the picture again could
    // change them.
    EXPECT_EQ(FileContents(files[0]), drag.data("application/octet-stream").toStdString());
    struct stat folder{};
    ASSERT_EQ(stat(file.dir().path().toLocal8Bit().constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // Asking again hands out the same file, not a second copy.
    EXPECT_EQ(DroppedFiles(*object), files);
}

// The drop copies the picture file's mode, so the file has the mode of any new file; the
// private folders around it keep it from others meanwhile.
TEST(MimeDataObjectPicture, FileHasTheModeOfANewFileUnderTheUmask)
{
    // A new file gets 0666 without the bits of the mask: 0644 for 022, 0664 for 002 and 0600 for
    // 077. The folder must come out as 0700 under all three.
    for (const mode_t mask : {022, 002, 077}) {
        QMimeData drag;
        ChromiumPicture(drag);
        const ObjectPtr object = Present(drag);
        const mode_t previous = ::umask(mask);
        const std::vector<std::string> files = DroppedFiles(*object);
        ::umask(previous);
        ASSERT_EQ(files.size(), 1u);
        struct stat st{};
        ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << std::oct << mask;
        ASSERT_EQ(::stat(QFileInfo(QString::fromStdString(files[0])).path().toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

TEST(MimeDataObjectPicture, FirefoxNameGetsTheSuffixOfTheBytesItCarries)
{
    QMimeData drag;
    FirefoxPicture(drag);
    const ObjectPtr object = Present(drag);  // its picture file lives as long as it does
    const std::vector<std::string> files = DroppedFiles(*object);
    ASSERT_EQ(files.size(), 1u);
    // The promised name was cat.jpg. The suffix is replaced, not added to, because the bytes are
    // PNG.
    EXPECT_EQ(QFileInfo(QString::fromStdString(files[0])).fileName(), QStringLiteral("cat.png"));
    EXPECT_EQ(FileContents(files[0]), drag.data("image/png").toStdString());
}

TEST(MimeDataObjectPicture, SuggestedNamesAreMadeSafe)
{
    QMimeData drag;
    drag.setData("image/png", Png(SamplePicture()));
    drag.setData("application/x-moz-file-promise-dest-filename", "../../etc/pass:wd");
    const std::vector<std::string> files = DroppedFiles(*Present(drag));
    ASSERT_EQ(files.size(), 1u);
    // The leading dots are dropped, and each slash and colon becomes an underscore, so the name
    // cannot lead out of the private folder. The suffix then comes from the bytes. Only the path's
    // text is examined, as the object and its file are already gone.
    EXPECT_EQ(QFileInfo(QString::fromStdString(files[0])).fileName(), QStringLiteral("_.._etc_pass_wd.png"));

    QMimeData unnamed;  // a data: URL gives no name
    unnamed.setData("image/png", Png(SamplePicture()));
    unnamed.setData("text/html", "<img src=\"data:image/png;base64,AAAA\">");
    const std::vector<std::string> unnamedFiles = DroppedFiles(*Present(unnamed));
    ASSERT_EQ(unnamedFiles.size(), 1u);
    // With neither a promised name nor one from an address, the file is called "image" with the
    // suffix of its bytes.
    EXPECT_EQ(QFileInfo(QString::fromStdString(unnamedFiles[0])).fileName(), QStringLiteral("image.png"));
}

TEST(MimeDataObjectPicture, OverlongNamesAreCutToWhatTheFileSystemTakes)
{
    QMimeData drag;
    drag.setData("image/png", Png(SamplePicture()));
    drag.setData("application/x-moz-file-promise-dest-filename", Utf16Le(QString(100, QChar(0x4E2D)) + ".png", false));
    const ObjectPtr object = Present(drag);
    const std::vector<std::string> files = DroppedFiles(*object);
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].substr(files[0].rfind('/') + 1);
    // File names may have 255 bytes on common Linux file systems, and this character takes three
    // in UTF-8. 83 of them and ".png" make 249 + 4 = 253, while 84 would make 256. The cut
    // therefore falls between characters and spares the suffix.
    EXPECT_EQ(name, Repeat("\xE4\xB8\xAD", 83) + ".png");
    EXPECT_EQ(FileContents(files[0]), Png(SamplePicture()).toStdString());
}

TEST(MimeDataObjectPicture, PrivateFileGoesWhenTheDropIsDone)
{
    QMimeData drag;
    ChromiumPicture(drag);
    ObjectPtr object = Present(drag);
    const std::vector<std::string> files = DroppedFiles(*object);
    ASSERT_EQ(files.size(), 1u);
    const QFileInfo file(QString::fromStdString(files[0]));
    ASSERT_TRUE(file.exists());
    // DroppedFiles has released its medium, so this gives up the last reference to the object.
    object.reset();
    // The static function looks at the disk again, whereas the QFileInfo may answer from what it
    // remembered when the file was still there.
    EXPECT_FALSE(QFileInfo::exists(file.filePath()));
    EXPECT_FALSE(QFileInfo::exists(file.path()));
}

TEST(MimeDataObjectPicture, ADragThatCarriesFilesGetsNoPictureFile)
{
    QMimeData drag;
    drag.setData("text/uri-list", "file:///tmp/cat.png\r\n");
    drag.setData("image/png", Png(SamplePicture()));
    const ObjectPtr object = Present(drag);
    // The picture is still offered as a bitmap, but the file list holds just the file that was
    // dragged, with no second copy made from the PNG.
    EXPECT_EQ(Formats(*object), (std::vector<CLIPFORMAT>{CF_HDROP, CF_DIB}));
    EXPECT_EQ(DroppedFiles(*object), (std::vector<std::string>{"/tmp/cat.png"}));
}

TEST(MimeDataObjectPicture, UnknownOctetsAreNoPicture)
{
    QMimeData drag;
    drag.setData("application/octet-stream", "\x00\x01 not a picture");
    EXPECT_TRUE(Formats(*Present(drag)).empty());
}

TEST(MimeDataObjectPicture, DibIsABottomUp24BitBitmapOnWhite)
{
    QMimeData drag;
    ChromiumPicture(drag);
    const std::string dib = Bytes(*Present(drag), CF_DIB);
    // Reads a little-endian value byte by byte. The casts matter where char is signed: FF would
    // otherwise widen to a negative number and spoil the higher bytes.
    auto u32 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(dib[at]) | static_cast<unsigned char>(dib[at + 1]) << 8 |
                                     static_cast<unsigned char>(dib[at + 2]) << 16 | static_cast<unsigned char>(dib[at + 3]) << 24);
    };
    ASSERT_EQ(dib.size(), 40u + 2 * 12);  // rows of 9 bytes padded to 12
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 3u);
    // A positive height means that the rows are stored from the bottom up. A negative one would
    // mean top down and turn the picture over.
    EXPECT_EQ(u32(8), 2u);
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(u32(16), 0u);
    // Bottom row first, blue-green-red order.
    EXPECT_EQ(dib.substr(40, 9), std::string("\xFF\xFF\xFF\x00\x00\x00\xFF\xFF\xFF", 9));
    // The second stored row begins at 40 + 12 = 52 and is the picture's top row: red as 00 00 FF,
    // green as 00 FF 00, blue as FF 00 00. The three padding bytes after each row are not
    // compared.
    EXPECT_EQ(dib.substr(52, 9), std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00", 9));
}

// ---------------------------------------------------------------------------------------------

TEST(MimeDataObjectInterface, QueryGetDataChecksFormatAspectIndexAndMedium)
{
    QMimeData drag;
    GtkText(drag);
    const ObjectPtr object = Present(drag);
    struct Query {
        FORMATETC entry;
        HRESULT answer;
    };
    // After the first entry, each one differs from it in a single field, so the error code shows
    // which field was refused. The medium is a set of bits, and it is enough that one of them can
    // be served.
    const Query queries[] = {
        {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, S_OK},
        {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM}, S_OK},
        {{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {{CF_TEXT, nullptr, 4, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
        {{CF_TEXT, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_LINDEX},
        {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_TYMED},
    };
    for (const Query& query : queries) {
        FORMATETC entry = query.entry;
        EXPECT_EQ(object->QueryGetData(&entry), query.answer) << entry.cfFormat << " " << entry.tymed;
        STGMEDIUM medium{};
        // GetData must agree with QueryGetData. It fills the medium only when it succeeds, so the
        // medium is released only then.
        EXPECT_EQ(object->GetData(&entry, &medium), query.answer);
        if (query.answer == S_OK)
            ReleaseStgMedium(&medium);
    }
}

TEST(MimeDataObjectInterface, TextIsLentHeldThroughTheObject)
{
    QMimeData drag;
    GtkText(drag);
    const ObjectPtr object = Present(drag);
    FORMATETC entry{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Two media for the same format share one memory handle instead of getting copies. Because
    // pUnkForRelease is set, ReleaseStgMedium releases the object and does not free the handle.
    STGMEDIUM first{}, second{};
    ASSERT_EQ(object->GetData(&entry, &first), S_OK);
    ASSERT_EQ(object->GetData(&entry, &second), S_OK);
    EXPECT_EQ(first.hGlobal, second.hGlobal);
    EXPECT_EQ(first.pUnkForRelease, static_cast<IUnknown*>(object.get()));
    // The first medium is released before the second is read. If that freed the memory, the handle
    // in the second would be dead.
    ReleaseStgMedium(&first);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(second.hGlobal))), "gtk \xE2\x9C\x93 text");
    GlobalUnlock(second.hGlobal);
    ReleaseStgMedium(&second);
}

TEST(MimeDataObjectInterface, EnumeratorFetchesSkipsResetsAndClones)
{
    QMimeData drag;
    ChromiumLink(drag);
    const ObjectPtr object = Present(drag);
    IEnumFORMATETC* entries = nullptr;
    // Only the direction for getting data is served. A refusal must leave the pointer null, so
    // that a caller does not release something it was not given.
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_SET, &entries), E_NOTIMPL);
    EXPECT_EQ(entries, nullptr);
    ASSERT_EQ(object->EnumFormatEtc(DATADIR_GET, &entries), S_OK);

    FORMATETC batch[6]{};
    ULONG fetched = 0;
    EXPECT_EQ(entries->Skip(1), S_OK);
    // The drag gives four formats and one was skipped, so asking for six yields three and S_FALSE.
    // Callers must go by the fetched count, as S_FALSE does not mean that nothing came.
    EXPECT_EQ(entries->Next(6, batch, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(batch[0].cfFormat, CF_UNICODETEXT);
    EXPECT_EQ(entries->Skip(1), S_FALSE);

    EXPECT_EQ(entries->Reset(), S_OK);
    EXPECT_EQ(entries->Skip(2), S_OK);
    IEnumFORMATETC* clone = nullptr;
    // The clone starts where the original stands. After two skips that is the third format,
    // CF_URL. It has its own reference and is released separately.
    ASSERT_EQ(entries->Clone(&clone), S_OK);
    // COM lets the count be null only when a single entry is asked for.
    EXPECT_EQ(clone->Next(1, batch, nullptr), S_OK);
    EXPECT_EQ(batch[0].cfFormat, CF_URL);
    clone->Release();
    entries->Release();
}

}  // namespace
