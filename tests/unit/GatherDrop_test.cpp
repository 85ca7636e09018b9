// The first half of a drop: what is copied out of the drag.
#include "app/gathering/GatherDrop.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <optional>

#include "platform/winapi/BlockDataObject.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/x11/MimeDataObject.h"
#include "platform/winapi/ShellDrop.h"
#include "support/DataObjectContents.h"
#include "support/FakeDataObject.h"

namespace {

// The snapshot's entries, in its order, with their blocks.
std::vector<std::pair<CLIPFORMAT, std::string>> Entries(IDataObject* data)
{
    std::vector<std::pair<CLIPFORMAT, std::string>> entries;
    for (const FORMATETC& entry : ListedFormats(*data)) {
        const std::optional<std::string> block = GlobalBytes(*data, entry.cfFormat);
        EXPECT_TRUE(block) << entry.cfFormat;
        entries.emplace_back(entry.cfFormat, block.value_or(""));
    }
    return entries;
}

using Entry = std::pair<CLIPFORMAT, std::string>;

const Entry kText{CF_TEXT, std::string("text\0", 5)};
const Entry kUrl{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("UniformResourceLocator")), std::string("http://h/\0", 10)};
const Entry kHtml{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("HTML Format")), "Version:1.0\r\n"};
const Entry kUnicode{CF_UNICODETEXT, std::string("t\0\0\0", 4)};
const Entry kFiles{CF_HDROP, std::string("drop list \0 with zeros", 22)};

struct GatherCase {
    const char* name;
    int type;
    const char* info;
    bool files;  // whether the drag lists files
    std::vector<Entry> gathered;
    TMDropTypes types;
};

class GatherFor : public ::testing::TestWithParam<GatherCase> {};

TEST_P(GatherFor, CopiesOnlyTheFirstBlockOfEachFormatTheTargetsStepsReadInTheDragsOrder)
{
    TMOleDragDrop component(nullptr);  // registers the link and HTML formats
    FakeDataObject drag;
    drag.Add(CF_DIB, "picture, not read by any step");
    drag.Add(kText.first, kText.second);
    drag.Add(kUrl.first, kUrl.second);
    drag.Add(CF_TEXT, "a later text entry");
    drag.Add(kHtml.first, kHtml.second);
    drag.Add(kUnicode.first, kUnicode.second);
    TMDropTypes offered{dtText, dtURL, dtHTML, dtUnicodeText, dtBitmap};
    if (GetParam().files) {
        drag.Add(kFiles.first, kFiles.second);
        offered << dtFiles;
    }
    const TargetItem target{"n", "/some/folder", GetParam().type, GetParam().info};

    const DropSnapshot snapshot = GatherDrop(&drag, offered, target);

    EXPECT_EQ(Entries(snapshot.data.get()), GetParam().gathered);
    std::vector<CLIPFORMAT> asked;
    for (const Entry& entry : GetParam().gathered)
        asked.push_back(entry.first);
    std::sort(asked.begin(), asked.end());
    std::sort(drag.fetched.begin(), drag.fetched.end());
    EXPECT_EQ(drag.fetched, asked) << "the drag is asked for nothing else";
    EXPECT_EQ(snapshot.types, GetParam().types);
    EXPECT_EQ(snapshot.target.Path, "/some/folder");
    EXPECT_EQ(drag.mediaGiven, drag.mediaReleased);
    EXPECT_EQ(drag.enumeratorsGiven, drag.enumeratorsReleased);
    EXPECT_EQ(drag.references, 0) << "the snapshot keeps nothing of the drag";
}

INSTANTIATE_TEST_SUITE_P(Targets, GatherFor,
    ::testing::Values(
        GatherCase{"TextTarget", 0, "", false, {kText, kUrl, kUnicode}, {dtText, dtURL, dtUnicodeText}},
        GatherCase{"HtmlTarget", 1, "", false, {kUrl, kHtml}, {dtURL, dtHTML}},
        GatherCase{"FilesOnly", 0, "", true, {kFiles}, {dtFiles}},
        GatherCase{"FilesAndLink", 1, "U", true, {kUrl, kFiles}, {dtURL, dtFiles}},
        GatherCase{"FilesLinkAndText", 0, "TU", true, {kText, kUrl, kUnicode, kFiles},
                   {dtText, dtURL, dtUnicodeText, dtFiles}},
        GatherCase{"FilesLinkAndHtml", 1, "TU", true, {kUrl, kHtml, kFiles}, {dtURL, dtHTML, dtFiles}},
        GatherCase{"SavesNeither", 2, "TU", false, {kUrl}, {dtURL}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file list that turns out empty at the drop is no file drop: the link and text are kept.
TEST(GatherDrop, FilesTheDragCannotGiveLeaveTheLinkAndTextToBeSaved)
{
    TMOleDragDrop component(nullptr);
    FakeDataObject drag;
    drag.Add(kText.first, kText.second);
    drag.Add(kUrl.first, kUrl.second);
    drag.Add(CF_HDROP, "unavailable").getResult = E_FAIL;
    const DropSnapshot snapshot = GatherDrop(&drag, {dtText, dtURL, dtFiles}, TargetItem{"n", "/f", 0, ""});
    EXPECT_EQ(Entries(snapshot.data.get()), (std::vector<Entry>{kText, kUrl}));
    EXPECT_EQ(snapshot.types, (TMDropTypes{dtText, dtURL}));
}

// A drag whose text is lent and whose file list is made afresh for each request.
class LendingDrag final : public platform::BlockDataObject {
public:
    LendingDrag()
    {
        Add(CF_TEXT, std::string_view("lent\0", 5));
        Promise(CF_HDROP);
    }
    std::uint64_t rendered = 0;

private:
    ~LendingDrag() override = default;
    HGLOBAL Render(CLIPFORMAT) override
    {
        HGLOBAL block = platform::GlobalFromBytes(platform::DropFilesBytes({"/tmp/x"}));
        rendered = platform::GlobalSerial(block);
        return block;
    }
};

std::uint64_t SerialOf(IDataObject* data, CLIPFORMAT format)
{
    FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&fe, &medium), S_OK);
    const std::uint64_t serial = platform::GlobalSerial(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return serial;
}

TEST(GatherDrop, CopiesALentBlockAndKeepsAHandedOverOneAsItIs)
{
    auto* drag = new LendingDrag;
    const DropSnapshot snapshot = GatherDrop(drag, {dtText, dtFiles}, TargetItem{"n", "/f", 0, "T"});
    const std::uint64_t lent = SerialOf(drag, CF_TEXT);
    const std::uint64_t rendered = drag->rendered;
    EXPECT_EQ(drag->Release(), 0u) << "the snapshot holds nothing of the drag";

    EXPECT_EQ(Entries(snapshot.data.get()),
              (std::vector<std::pair<CLIPFORMAT, std::string>>{{CF_TEXT, std::string("lent\0", 5)},
                                                               {CF_HDROP, platform::DropFilesBytes({"/tmp/x"})}}));
    EXPECT_NE(SerialOf(snapshot.data.get(), CF_TEXT), lent);
    EXPECT_EQ(SerialOf(snapshot.data.get(), CF_HDROP), rendered);
}

// Text and a page offered onto an HTML target whose page never comes: the text is gathered, to
// be saved as text, rather than nothing.
TEST(GatherDrop, APageTheDragCannotGiveLeavesTheTextOnAnHtmlTarget)
{
    TMOleDragDrop component(nullptr);
    FakeDataObject drag;
    drag.Add(kText.first, kText.second);
    drag.Add(kHtml.first, "unavailable").getResult = E_FAIL;
    const DropSnapshot snapshot = GatherDrop(&drag, {dtText, dtHTML}, TargetItem{"n", "/f", 1, ""});
    EXPECT_EQ(Entries(snapshot.data.get()), (std::vector<Entry>{kText}));
    EXPECT_EQ(snapshot.types, (TMDropTypes{dtText}));

    FakeDataObject both;  // a page that comes is the one thing read
    both.Add(kText.first, kText.second);
    both.Add(kHtml.first, kHtml.second);
    EXPECT_EQ(Entries(GatherDrop(&both, {dtText, dtHTML}, TargetItem{"n", "/f", 1, ""}).data.get()),
              (std::vector<Entry>{kHtml}));
}

TEST(GatherDrop, AnEntryTheDragCannotGiveIsLeftOut)
{
    TMOleDragDrop component(nullptr);
    FakeDataObject drag;
    drag.Add(CF_TEXT, "unavailable").getResult = E_FAIL;
    drag.Add(CF_HDROP, "files");
    const DropSnapshot snapshot = GatherDrop(&drag, {dtText, dtFiles}, TargetItem{"n", "/f", 0, "T"});
    EXPECT_EQ(Entries(snapshot.data.get()), (std::vector<std::pair<CLIPFORMAT, std::string>>{{CF_HDROP, "files"}}));
}

// A browser's picture arrives as bytes the drag writes to a private file: the drag is gone long
// before the worker copies that file, so the snapshot keeps it until it is done with.
TEST(GatherDrop, KeepsTheDraggedPictureFileUntilTheSnapshotIsGone)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QMimeData mime;
    mime.setData("image/png", png);
    mime.setData("application/x-moz-file-promise-dest-filename", "cat.png");
    IDataObject* drag = platform::MimeDataObject::Create(mime);

    std::optional<DropSnapshot> snapshot = GatherDrop(drag, {dtFiles}, TargetItem{});
    drag->Release();

    HGLOBAL block = platform::GlobalFromBytes(Entries(snapshot->data.get()).back().second);
    std::string path(PATH_MAX_BYTES, '\0');
    path.resize(DragQueryFileA(block, 0, path.data(), PATH_MAX_BYTES));
    GlobalFree(block);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path.c_str()))) << path;

    snapshot.reset();
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path.c_str()))) << "nothing is left in the private folder";
}

}  // namespace

// What is read off the window's thread before the drop is gathered must hold all it reads,
// whatever the drag offers, the target and whether the files come.
TEST(FormatsToGather, HoldsEveryFormatGatherDropReads)
{
    TMOleDragDrop component(nullptr);
    const std::pair<TMDropType, Entry> offers[] = {
        {dtText, kText}, {dtUnicodeText, kUnicode}, {dtURL, kUrl}, {dtHTML, kHtml}, {dtFiles, kFiles}};
    for (unsigned offered = 1; offered < 32; ++offered)
        for (const int type : {0, 1, 2})
            for (const char* info : {"", "U", "T", "UT"})
                for (const bool filesCome : {true, false}) {
                    TMDropTypes types;
                    FakeDataObject drag;
                    for (unsigned i = 0; i < 5; ++i)
                        if (offered & (1u << i)) {
                            types << offers[i].first;
                            drag.Add(offers[i].second.first, offers[i].second.second).getResult =
                                offers[i].first == dtFiles && !filesCome ? E_FAIL : S_OK;
                        }
                    const TargetItem target{"n", "/f", type, info};
                    GatherDrop(&drag, types, target);
                    const std::vector<CLIPFORMAT> read = FormatsToGather(types, target);
                    for (const CLIPFORMAT format : drag.fetched)
                        EXPECT_NE(std::find(read.begin(), read.end(), format), read.end())
                            << "format " << format << " of offer " << offered << ", type " << type << ", info " << info
                            << (filesCome ? ", files" : ", no files");
                }
}

TEST(FormatsToGather, LeavesOutWhatNoStepReads)
{
    TMOleDragDrop component(nullptr);
    const CLIPFORMAT url = kUrl.first, html = kHtml.first;
    struct Case {
        TMDropTypes offered;
        TargetItem target;
        std::vector<CLIPFORMAT> read;
    } cases[] = {
        // A text target never reads the page beside the text.
        {{dtText, dtUnicodeText, dtHTML}, {"n", "/f", 0, ""}, {CF_TEXT, CF_UNICODETEXT}},
        // An HTML target reads the page, and the text in case the page does not come.
        {{dtText, dtHTML}, {"n", "/f", 1, ""}, {CF_TEXT, html}},
        // Files without "U" or "T": the link and text only in case the files do not come.
        {{dtText, dtURL, dtFiles}, {"n", "/f", 0, ""}, {CF_HDROP, url, CF_TEXT}},
        {{dtFiles}, {"n", "/f", 0, ""}, {CF_HDROP}},
        // A target saving neither text nor page still keeps a link.
        {{dtText, dtURL}, {"n", "/f", 2, ""}, {url}},
    };
    for (const Case& c : cases) {
        std::vector<CLIPFORMAT> read = FormatsToGather(c.offered, c.target);
        std::vector<CLIPFORMAT> expected = c.read;
        std::sort(read.begin(), read.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(read, expected) << "type " << c.target.Type;
    }
}
