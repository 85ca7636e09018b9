// The clipboard handed from its reader to the saver: the stream keeps every block the saving
// steps read, byte for byte and in order, refuses anything but a whole handover, and the
// saver's data object lists the blocks with the reader's own files written again.
#include "platform/winapi/ClipboardHandover.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/Clipboard.h"
#include "platform/winapi/CodePage.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/ShellDrop.h"
#include "support/DataObjectContents.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using platform::HandedOverBlock;
using platform::HandedOverFile;

namespace {

CLIPFORMAT Registered(const char* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name)); }

const CLIPFORMAT kUrl = Registered("UniformResourceLocator");
const CLIPFORMAT kHtml = Registered("HTML Format");

// Taking the size keeps embedded and closing NULs, where a byte array made from a bare pointer
// would end at the first one.
QByteArray Bytes(const char* bytes, std::size_t size) { return QByteArray(bytes, static_cast<qsizetype>(size)); }

// Text, its UTF-16 twin, a link, a page and a file list, as the drag adapter lists them.
std::vector<HandedOverBlock> Everything()
{
    // The sizes count the closing NUL: 4 characters and 1 byte make 5, 4 UTF-16 units and a 2-byte
    // terminator make 10. In the file list, a file without bytes is listed by its path, while one
    // with bytes has just a name and is written again by the receiver.
    return {
        {CF_TEXT, Bytes("caf\xe9\0", 5), {}},
        {CF_UNICODETEXT, Bytes("c\0a\0f\0\xe9\0\0\0", 10), {}},
        {kUrl, Bytes("https://a.example/\0", 19), {}},
        {kHtml, "Version:1.0\r\nStartHTML:0000000105\r\n<html></html>", {}},
        {CF_HDROP, {}, {{"/tmp/a b.txt", std::nullopt}, {"图片 2026-12-16 143005.png", Bytes("\x89PNG\0\1", 6)}}},
    };
}

std::string Fetch(IDataObject& data, CLIPFORMAT format)
{
    return GlobalBytes(data, format).value_or("<no data>");
}

std::vector<std::string> Files(IDataObject& data)
{
    const std::string block = Fetch(data, CF_HDROP);
    // DropFilePaths takes a memory handle, so the block is copied into one owned here, freed once
    // the paths are held as strings.
    HGLOBAL copy = platform::GlobalFromBytes(block);
    std::vector<std::string> paths = platform::DropFilePaths(copy);
    GlobalFree(copy);
    return paths;
}

QByteArray Stream(const std::vector<HandedOverBlock>& blocks)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(platform::WriteHandover(buffer, blocks));
    return bytes;
}

TEST(ClipboardHandover, EveryBlockComesOverWholeAndInOrder)
{
    const QByteArray stream = Stream(Everything());
    std::vector<HandedOverBlock> crossing = Everything();
    std::erase_if(crossing, [](const HandedOverBlock& block) { return block.format == CF_UNICODETEXT; });  // see UnicodeTwin
    EXPECT_EQ(platform::HandedOverBlocks(stream), crossing);
    // Another process numbers the registered formats its own way.
    EXPECT_TRUE(stream.contains("UniformResourceLocator"));
    EXPECT_TRUE(stream.contains("HTML Format"));
}

TEST(ClipboardHandover, NothingIsAnEmptyHandover)
{
    // No blocks is still an accepted answer, a vector of size 0, and so differs from the empty
    // optional that stands for a refused stream.
    EXPECT_EQ(platform::HandedOverBlocks(Stream({})), std::vector<HandedOverBlock>{});
}

TEST(ClipboardHandover, FormatsNoStepReadsStayBehind)
{
    // One unread format has a standard number and the other a registered name; writing still
    // succeeds, and the text between them must come through alone.
    const std::vector<HandedOverBlock> blocks{
        {CF_DIB, "pixels", {}}, {CF_TEXT, Bytes("a\0", 2), {}}, {Registered("Shell IDList Array"), "ids", {}}};
    EXPECT_EQ(platform::HandedOverBlocks(Stream(blocks)),
              (std::vector<HandedOverBlock>{{CF_TEXT, Bytes("a\0", 2), {}}}));
}

// The terminator is two zero bytes, so an empty text gives a block of 2 bytes, not 0.
std::string Utf16(std::u16string_view text) { return platform::Utf16LeBytes(text) + std::string(2, '\0'); }

struct TwinCase {
    const char* name;
    std::optional<std::string> text;  // the CF_TEXT block, when one comes
    std::string unicode;              // the CF_UNICODETEXT block
    bool travels;                     // whether the CF_UNICODETEXT block crosses
};

class UnicodeTwin : public ::testing::TestWithParam<TwinCase> {};

TEST_P(UnicodeTwin, CrossesOnlyWithoutTheText)
{
    const TwinCase& c = GetParam();
    std::vector<HandedOverBlock> sent;
    if (c.text)
        sent.push_back({CF_TEXT, QByteArray::fromStdString(*c.text), {}});
    sent.push_back({CF_UNICODETEXT, QByteArray::fromStdString(c.unicode), {}});
    sent.push_back({kUrl, Bytes("u\0", 2), {}});
    const std::optional<std::vector<HandedOverBlock>> blocks = platform::HandedOverBlocks(Stream(sent));
    ASSERT_TRUE(blocks);
    std::vector<CLIPFORMAT> crossed;
    for (const HandedOverBlock& block : *blocks)
        crossed.push_back(block.format);
    // The order the data object must list. With a text it is CF_TEXT, CF_UNICODETEXT, link, so a
    // twin that stayed behind has to return right after its text, while the stream itself held
    // CF_TEXT and link.
    std::vector<CLIPFORMAT> listed{CF_UNICODETEXT, kUrl};
    if (c.text)
        listed.insert(listed.begin(), CF_TEXT);
    std::vector<CLIPFORMAT> expectedCrossed = listed;
    if (!c.travels)
        std::erase(expectedCrossed, CF_UNICODETEXT);
    EXPECT_EQ(crossed, expectedCrossed);

    // Listed as the adapter lists it either way, and made from the text when it stayed behind.
    const platform::HandedOverData handed = platform::DataOfHandover(*blocks);
    std::vector<CLIPFORMAT> formats;
    for (const FORMATETC& entry : ListedFormats(*handed.data))
        formats.push_back(entry.cfFormat);
    EXPECT_EQ(formats, listed);
    if (c.text)
        EXPECT_EQ(Fetch(*handed.data, CF_TEXT), *c.text);
    EXPECT_EQ(Fetch(*handed.data, CF_UNICODETEXT), c.unicode);
}

// An empty text still counts as a text: its single NUL keeps the twin from crossing, and the
// 2-byte terminator must be made from it. Alone, the UTF-16 block has nothing to be rebuilt from.
INSTANTIATE_TEST_SUITE_P(Cases, UnicodeTwin,
    ::testing::Values(
        TwinCase{"BesideItsText", platform::Ansi("Pasted 中文\nline") + '\0', Utf16(u"Pasted 中文\nline"), false},
        TwinCase{"BesideAnEmptyText", std::string(1, '\0'), Utf16(u""), false},
        TwinCase{"Alone", std::nullopt, Utf16(u"caf\u00e9 \U0001F600"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardHandover, OnlyAWholeHandoverIsTaken)
{
    const QByteArray stream = Stream(Everything());
    // Cuts run from 0 bytes to one short of the whole, so zero bytes are refused too, unlike the
    // stream written for an empty list of blocks.
    for (qsizetype cut = 0; cut < stream.size(); ++cut)
        EXPECT_FALSE(platform::HandedOverBlocks(stream.left(cut))) << "cut after " << cut << " bytes";
    EXPECT_FALSE(platform::HandedOverBlocks(stream + '\0')) << "a byte too many";
}

// A block's format as it travels: a number for the standard ones, else 0 and a name.
QByteArray OneBlock(quint32 number, const QByteArray& name = {})
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Written by hand to make streams WriteHandover wouldn't, such as one holding CF_DIB. The
    // leading 1 is the number of blocks; QDataStream puts a 4-byte length before the byte array,
    // so a CF_TEXT stream is 4 + 4 + 4 + 1 = 13 bytes.
    out << quint32(1) << number;
    if (number == 0)
        out << name;
    out << QByteArray("x");
    return bytes;
}

TEST(ClipboardHandover, AnUnknownFormatIsNoHandover)
{
    // The two accepted streams show that the layout built by hand is right, so the refusals below
    // come from the format alone.
    EXPECT_TRUE(platform::HandedOverBlocks(OneBlock(CF_TEXT)));
    EXPECT_TRUE(platform::HandedOverBlocks(OneBlock(0, "HTML Format")));
    EXPECT_FALSE(platform::HandedOverBlocks(OneBlock(CF_DIB)));
    // The same page format is accepted by name but refused by number, since a registered number
    // means nothing in another process.
    EXPECT_FALSE(platform::HandedOverBlocks(OneBlock(kHtml)));
    EXPECT_FALSE(platform::HandedOverBlocks(OneBlock(0, "Made Up")));
}

TEST(ClipboardHandover, TheDataObjectListsTheBlocksAsHandedOver)
{
    // The blocks skip the stream here, so text and twin both arrive, and the twin must be listed
    // once, not made a second time from the text.
    const platform::HandedOverData handed = platform::DataOfHandover(Everything());
    std::vector<CLIPFORMAT> formats;
    for (const FORMATETC& entry : ListedFormats(*handed.data)) {
        formats.push_back(entry.cfFormat);
        EXPECT_EQ(entry.dwAspect, DVASPECT_CONTENT);
        EXPECT_EQ(entry.lindex, -1);
        EXPECT_EQ(entry.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    }
    EXPECT_EQ(formats, (std::vector<CLIPFORMAT>{CF_TEXT, CF_UNICODETEXT, kUrl, kHtml, CF_HDROP}));
    for (const HandedOverBlock& block : Everything())
        if (block.format != CF_HDROP)
            EXPECT_EQ(Fetch(*handed.data, block.format), block.bytes.toStdString()) << block.format;

    const std::vector<std::string> files = Files(*handed.data);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "/tmp/a b.txt");
    EXPECT_EQ(fs::path(files[1]).filename(), "图片 2026-12-16 143005.png");
    EXPECT_EQ(ReadFileBytes(files[1]), std::string("\x89PNG\0\1", 6));
}

TEST(ClipboardHandover, TheReadersFilesAreKeptPrivatelyUntilTheDropIsDone)
{
    platform::HandedOverData handed = platform::DataOfHandover(
        {{CF_HDROP, {}, {{"shot.png", QByteArray("png")}}}});
    const std::vector<std::string> files = Files(*handed.data);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(fs::exists(files[0]));
    struct stat folder {};
    ASSERT_EQ(::stat(fs::path(files[0]).parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // The data object holds no share of the files: this one reference decides how long they live,
    // so letting go of it deletes them and their folder at once. Whoever uses the listed paths has
    // to keep it until done.
    ASSERT_EQ(handed.heldFiles.use_count(), 1);
    handed.heldFiles.reset();
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_FALSE(fs::exists(fs::path(files[0]).parent_path()));
}

TEST(ClipboardHandover, OnlyAPlainNameIsWrittenAgain)
{
    TempFolder outside;
    const QByteArray escape = QFile::encodeName(QString::fromStdString((outside.Path() / "escaped").string()));
    // Names that climb out, contain a separator, mean a folder, are empty, are absolute or hold a
    // NUL; none may be turned into a file.
    std::vector<HandedOverFile> files{{"../escaped", QByteArray("x")}, {"a/b", QByteArray("x")},
                                      {".", QByteArray("x")},        {"..", QByteArray("x")},
                                      {"", QByteArray("x")},         {escape, QByteArray("x")},
                                      {Bytes("a\0b", 3), QByteArray("x")}};
    const platform::HandedOverData handed = platform::DataOfHandover({{CF_TEXT, Bytes("t\0", 2), {}}, {CF_HDROP, {}, files}});
    std::vector<CLIPFORMAT> formats;
    for (const FORMATETC& entry : ListedFormats(*handed.data))
        formats.push_back(entry.cfFormat);
    EXPECT_EQ(formats, (std::vector<CLIPFORMAT>{CF_TEXT, CF_UNICODETEXT})) << "a list left with nothing is not listed";
    EXPECT_EQ(handed.heldFiles.use_count(), 0);
    EXPECT_TRUE(fs::is_empty(outside.Path()));
}

TEST(ClipboardHandover, APathWithANulIsLeftOutOfTheList)
{
    // The first path is 6 + 1 + 11 = 18 bytes. A file list ends each path with a NUL, so it would
    // be read as two, /tmp/a and /etc/passwd; it is dropped whole and the next path stays.
    const platform::HandedOverData handed =
        platform::DataOfHandover({{CF_HDROP, {}, {{Bytes("/tmp/a\0/etc/passwd", 18), std::nullopt}, {"/tmp/b", std::nullopt}}}});
    EXPECT_EQ(Files(*handed.data), std::vector<std::string>{"/tmp/b"});
}

}  // namespace
