// The first half of a drop: what is copied out of the drag.
#include "app/saving/DropSnapshot.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>

#include <optional>

#include "platform/BlockDataObject.h"
#include "platform/GlobalMemory.h"
#include "platform/MimeDataObject.h"
#include "platform/ShellDrop.h"
#include "support/FakeDataObject.h"

namespace {

// The snapshot's entries, in its order, with their blocks.
std::vector<std::pair<CLIPFORMAT, std::string>> Entries(IDataObject* data)
{
    // Reads the data back as a consumer would, enumerating and then fetching each format, so the
    // tests compare what GetData delivers and not internal state.
    std::vector<std::pair<CLIPFORMAT, std::string>> entries;
    IEnumFORMATETC* formats = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC fe;
    ULONG fetched = 0;
    // The EXPECT above doesn't stop the test, so a failed enumeration arrives here with a null
    // formats and gives an empty list instead of a crash.
    while (formats && formats->Next(1, &fe, &fetched) == S_OK && fetched == 1) {
        STGMEDIUM medium{};
        EXPECT_EQ(data->GetData(&fe, &medium), S_OK);
        const auto* block = static_cast<const char*>(GlobalLock(medium.hGlobal));
        // Taking GlobalSize bytes keeps embedded and closing zeros in the comparison. The copy has
        // to be made before the unlock and release below, after which the pointer is no longer
        // valid.
        entries.emplace_back(fe.cfFormat, std::string(block, GlobalSize(medium.hGlobal)));
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
    }
    if (formats)
        formats->Release();
    return entries;
}

// Seven entries go in and five come out: CF_DIB is dropped although dtBitmap is among the steps,
// and the second CF_TEXT is dropped because the first one wins.
TEST(GatherDrop, CopiesTheFirstBlockOfEachFormatTheStepsReadInTheDragsOrder)
{
    TMOleDragDrop component(nullptr);  // registers the link and HTML formats
    FakeDataObject drag;
    drag.Add(CF_DIB, "picture, not read by any step");
    // The explicit length keeps the closing zero, which a string built from the bare literal would
    // lose: four letters and the zero make 5.
    drag.Add(CF_TEXT, std::string("text\0", 5));
    drag.Add(static_cast<CLIPFORMAT>(CF_URL), std::string("http://h/\0", 10));
    drag.Add(CF_TEXT, "a later text entry");
    drag.Add(static_cast<CLIPFORMAT>(CF_HTML), "Version:1.0\r\n");
    drag.Add(CF_UNICODETEXT, std::string("t\0\0\0", 4));
    // The zero in the middle shows that the copy goes by block size: 10 bytes before it, the zero
    // itself and 11 after it make 22.
    drag.Add(CF_HDROP, std::string("drop list \0 with zeros", 22));
    const TargetItem target{"n", "/some/folder", 1, "TU"};

    const DropSnapshot snapshot = GatherDrop(&drag, {dtText, dtURL, dtHTML, dtUnicodeText, dtFiles, dtBitmap}, target);

    EXPECT_EQ(Entries(snapshot.data.get()),
              (std::vector<std::pair<CLIPFORMAT, std::string>>{
                  {CF_TEXT, std::string("text\0", 5)},
                  {static_cast<CLIPFORMAT>(CF_URL), std::string("http://h/\0", 10)},
                  {static_cast<CLIPFORMAT>(CF_HTML), "Version:1.0\r\n"},
                  {CF_UNICODETEXT, std::string("t\0\0\0", 4)},
                  {CF_HDROP, std::string("drop list \0 with zeros", 22)}}));
    // The list of steps is carried over whole, dtBitmap included, even though no block was copied
    // for it.
    EXPECT_EQ(snapshot.types, (TMDropTypes{dtText, dtURL, dtHTML, dtUnicodeText, dtFiles, dtBitmap}));
    EXPECT_EQ(snapshot.target.Path, "/some/folder");
    EXPECT_EQ(snapshot.target.Info, "TU");
    // Checked while the snapshot is still alive, so balanced counts mean its blocks already stand
    // on their own. The drag lives on the stack and could not outlast a reference kept to it.
    EXPECT_EQ(drag.mediaGiven, drag.mediaReleased);
    EXPECT_EQ(drag.enumeratorsGiven, drag.enumeratorsReleased);
    EXPECT_EQ(drag.references, 0) << "the snapshot keeps nothing of the drag";
}

// A drag whose text is lent and whose file list is made afresh for each request.
class LendingDrag final : public platform::BlockDataObject {
public:
    LendingDrag()
    {
        // Add supplies the text block up front, while Promise only announces the file list, whose
        // block comes from Render when it is asked for.
        Add(CF_TEXT, std::string_view("lent\0", 5));
        Promise(CF_HDROP);
    }
    // Serial of the block rendered last, 0 before the first request. A further request for
    // CF_HDROP would overwrite it.
    std::uint64_t rendered = 0;

private:
    // Private, so the object can't be put on the stack or deleted directly; it goes away through
    // its last Release.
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
    // The serial is read before the medium is released, since the release may free the block.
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
    const DropSnapshot snapshot = GatherDrop(drag, {dtText, dtFiles}, {});
    // Both serials have to be taken before the Release below, which ends the drag. Asking for
    // CF_TEXT renders nothing, so the rendered serial is still the one from GatherDrop.
    const std::uint64_t lent = SerialOf(drag, CF_TEXT);
    const std::uint64_t rendered = drag->rendered;
    EXPECT_EQ(drag->Release(), 0u) << "the snapshot holds nothing of the drag";

    EXPECT_EQ(Entries(snapshot.data.get()),
              (std::vector<std::pair<CLIPFORMAT, std::string>>{{CF_TEXT, std::string("lent\0", 5)},
                                                               {CF_HDROP, platform::DropFilesBytes({"/tmp/x"})}}));
    // Different serials mean the lent text was copied; equal ones mean the rendered file list went
    // into the snapshot as the very same block.
    EXPECT_NE(SerialOf(snapshot.data.get(), CF_TEXT), lent);
    EXPECT_EQ(SerialOf(snapshot.data.get(), CF_HDROP), rendered);
}

TEST(GatherDrop, AnEntryTheDragCannotGiveIsLeftOut)
{
    TMOleDragDrop component(nullptr);
    FakeDataObject drag;
    // The format is still enumerated but its GetData fails, so one bad entry must not cost the
    // snapshot the good one after it.
    drag.Add(CF_TEXT, "unavailable").getResult = E_FAIL;
    drag.Add(CF_HDROP, "files");
    const DropSnapshot snapshot = GatherDrop(&drag, {dtText, dtFiles}, {});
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

    // Held in an optional so that the test can end the snapshot's life at a chosen point and look
    // at the folder afterwards.
    std::optional<DropSnapshot> snapshot = GatherDrop(drag, {dtFiles}, TargetItem{});
    drag->Release();

    HGLOBAL block = platform::GlobalFromBytes(Entries(snapshot->data.get()).back().second);
    std::string path(PATH_MAX_BYTES, '\0');
    // DragQueryFileA returns the length without the closing zero, so the resize cuts the buffer
    // down to the path itself.
    path.resize(DragQueryFileA(block, 0, path.data(), PATH_MAX_BYTES));
    GlobalFree(block);
    // Must hold first, or the check after the reset would pass for a file that was never written.
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path.c_str()))) << path;

    snapshot.reset();
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path.c_str()))) << "nothing is left in the private folder";
}

}  // namespace
