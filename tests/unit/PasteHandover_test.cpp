// What the paste command's reader hands over: the blocks of the drag adapter's object made of
// the clipboard, byte for byte and in its order, without the picture data no step reads; a
// picture the reader wrote as its name and bytes; a portal's files as the portal names them.
#include "app/gathering/PasteHandover.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/gathering/Paste.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/ShellDrop.h"
#include "platform/x11/MimeDataObject.h"
#include "support/DataObjectContents.h"
#include "support/PrivateSessionBus.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Registered formats get their numbers at run time, the same number for the same name, so these
// can't be compile-time constants like CF_TEXT.
const CLIPFORMAT kUrl = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("UniformResourceLocator"));
const CLIPFORMAT kHtml = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("HTML Format"));

QByteArray Png()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The object is reference counted, so the smart pointer gives back its reference with Release
// instead of deleting it.
struct Release {
    void operator()(platform::MimeDataObject* object) const { object->Release(); }
};
using Object = std::unique_ptr<platform::MimeDataObject, Release>;

// The adapter's object as the reader makes it of what the clipboard offers.
Object Adapted(const std::vector<std::pair<QString, QByteArray>>& offered)
{
    // This QMimeData and the drag made of it are both gone once the function returns, so the
    // object has to hold whatever it later serves by itself.
    QMimeData clipboard;
    for (const auto& [format, bytes] : offered)
        clipboard.setData(format, bytes);
    return Object(platform::MimeDataObject::Create(*ClipboardDrag(clipboard, QDateTime::currentDateTime())));
}

std::vector<CLIPFORMAT> Listed(IDataObject& data)
{
    IEnumFORMATETC* entries = nullptr;
    std::vector<CLIPFORMAT> listed;
    // A failed enumeration gives an empty list, which the caller's comparison then reports.
    if (FAILED(data.EnumFormatEtc(DATADIR_GET, &entries)) || !entries)
        return listed;
    FORMATETC entry;
    // Entries are asked for one at a time, which is what allows the null count argument. Next
    // answers S_OK only when it filled the entry, so the loop ends at the first other result.
    while (entries->Next(1, &entry, nullptr) == S_OK)
        listed.push_back(entry.cfFormat);
    entries->Release();
    return listed;
}

QByteArray Fetch(IDataObject& data, CLIPFORMAT format)
{
    // The marker text keeps a format the object can't give apart from one it gives as an empty
    // block.
    return QByteArray::fromStdString(GlobalBytes(data, format).value_or("<no data>"));
}

std::vector<std::string> FileList(IDataObject& data)
{
    // DropFilePaths wants a memory handle, so the fetched bytes are put into a new global block.
    // The paths are strings of their own, so the block can be freed before they are returned.
    const QByteArray block = Fetch(data, CF_HDROP);
    HGLOBAL copy = platform::GlobalFromBytes(std::string_view(block.constData(), static_cast<std::size_t>(block.size())));
    std::vector<std::string> paths = platform::DropFilePaths(copy);
    GlobalFree(copy);
    return paths;
}

// Keeps the blocks' order, so comparing the result with a list checks both which formats are
// handed over and in what order.
std::vector<CLIPFORMAT> Formats(const std::vector<platform::HandedOverBlock>& blocks)
{
    std::vector<CLIPFORMAT> formats;
    for (const platform::HandedOverBlock& block : blocks)
        formats.push_back(block.format);
    return formats;
}

struct BlockCase {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> offered;
    std::vector<CLIPFORMAT> handedOver;
};

class PasteHandover : public ::testing::TestWithParam<BlockCase> {};

TEST_P(PasteHandover, GivesTheAdaptersBlocksAsTheyAre)
{
    // The expected bytes come from a second object made of the same offer, so the comparison does
    // not rest on an object that BlocksToHandOver has already read. None of these cases offers
    // files, so each block must carry its content in bytes and leave files empty.
    const BlockCase& c = GetParam();
    const Object object = Adapted(c.offered);
    const std::vector<platform::HandedOverBlock> blocks = BlocksToHandOver(*object);
    EXPECT_EQ(Formats(blocks), c.handedOver);
    const Object fresh = Adapted(c.offered);
    for (const platform::HandedOverBlock& block : blocks) {
        EXPECT_TRUE(block.files.empty());
        EXPECT_EQ(block.bytes, Fetch(*fresh, block.format)) << block.format;
    }
}

// The order expected is the adapter's, not the clipboard's: PageWithItsText offers the HTML first,
// yet its block comes after both text blocks. One plain text gives two blocks, CF_TEXT and
// CF_UNICODETEXT. An offer with no known format gives an empty list, not an error.
INSTANTIATE_TEST_SUITE_P(Cases, PasteHandover,
    ::testing::Values(
        BlockCase{"Text", {{"text/plain;charset=utf-8", "Pasted line: 中文\nsecond"}}, {CF_TEXT, CF_UNICODETEXT}},
        BlockCase{"Link", {{"_NETSCAPE_URL", "https://a.example/page"}}, {kUrl}},
        BlockCase{"PageWithItsText", {{"text/html", "<title>T</title><b>soup</b>"}, {"text/plain", "soup"}},
                  {CF_TEXT, CF_UNICODETEXT, kHtml}},
        BlockCase{"NothingUsable", {{"application/x-unknown", "?"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasteHandoverFiles, CopiedFilesGoAsTheirPaths)
{
    TempFolder folder;
    const fs::path file = folder.Path() / "report one.pdf";
    WriteFileBytes(file, "%PDF");
    // Encoding turns the space into %20, so the list holds "report%20one.pdf" while the path
    // expected back has the space again.
    const Object object = Adapted({{"text/uri-list", QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded()}});
    const std::vector<platform::HandedOverBlock> blocks = BlocksToHandOver(*object);
    ASSERT_EQ(Formats(blocks), std::vector<CLIPFORMAT>{CF_HDROP});
    // The file is on disk already, so only its path goes over; nullopt says that no bytes come
    // with it.
    EXPECT_EQ(blocks[0].files, (std::vector<platform::HandedOverFile>{{QByteArray::fromStdString(file.string()), std::nullopt}}));
}

TEST(PasteHandoverFiles, AScreenshotGoesAsItsNameAndBytesWithoutPictureData)
{
    const QByteArray png = Png();
    Object object = Adapted({{"image/png", png}});
    // The adapter lists a bitmap beside the file, which shows that the missing CF_DIB block below
    // is left out by BlocksToHandOver and was not simply absent.
    ASSERT_EQ(Listed(*object), (std::vector<CLIPFORMAT>{CF_HDROP, CF_DIB}));
    // The full path is kept from the object's own file list, to compare its name with the one
    // handed over and to look for the file after the object is gone.
    const std::vector<std::string> written = FileList(*object);
    ASSERT_EQ(written.size(), 1u);

    const std::vector<platform::HandedOverBlock> blocks = BlocksToHandOver(*object);
    ASSERT_EQ(Formats(blocks), std::vector<CLIPFORMAT>{CF_HDROP});
    ASSERT_EQ(blocks[0].files.size(), 1u);
    // Only the file name is handed over, without the folder, since the file itself does not
    // outlive the object. The picture's bytes travel with the name for the same reason.
    EXPECT_EQ(blocks[0].files[0].path, QFile::encodeName(QString::fromStdString(fs::path(written[0]).filename().string())));
    EXPECT_TRUE(blocks[0].files[0].path.startsWith(QStringLiteral("图片 ").toUtf8()));
    EXPECT_EQ(blocks[0].files[0].bytes, png);
    // Let go here: gone with the object, as the reader ends.
    ASSERT_TRUE(fs::exists(written[0]));
    // This gives up the test's only reference. The check just before shows the file was there
    // until now, so its absence afterwards is the object's doing.
    object.reset();
    EXPECT_FALSE(fs::exists(written[0]));
}

// The portal's document service, answering key "key-1" with the files once.
class DocumentsStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileTransfer")
public:
    QStringList files;

public slots:
    // It has to be a slot, because registerObject below exports slots only, and it is called under
    // the interface named in the class info. Any other key gets an empty list, so the test passes
    // only if the clipboard's "key-1" reaches the service unchanged.
    QStringList RetrieveFiles(const QString& key, const QVariantMap&) { return key == u"key-1" ? files : QStringList(); }
};

TEST(PasteHandoverFiles, ASandboxedProgramsFilesGoAsThePortalNamesThem)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    QDBusConnection portal = QDBusConnection::connectToBus(QString::fromUtf8(bus.Address()), QStringLiteral("handover-portal"));
    ASSERT_TRUE(portal.registerService(QStringLiteral("org.freedesktop.portal.Documents")));
    DocumentsStandIn documents;
    documents.files = {QStringLiteral("/run/user/1000/doc/1/a.txt"), QStringLiteral("/run/user/1000/doc/2/b c.txt")};
    ASSERT_TRUE(portal.registerObject(QStringLiteral("/org/freedesktop/portal/documents"), &documents,
                                      QDBusConnection::ExportAllSlots));

    const Object object = Adapted({{"application/vnd.portal.filetransfer", "key-1"}});
    // Waited for where the reader runs; the stand-in answers from this thread's events.
    auto handing = std::async(std::launch::async, [&] { return BlocksToHandOver(*object); });
    // The wait is cut into 10 ms pieces with events handled in between. Calling get() at once
    // would block the very thread that has to run RetrieveFiles, and the answer would not come.
    while (handing.wait_for(10ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    const std::vector<platform::HandedOverBlock> blocks = handing.get();
    ASSERT_EQ(Formats(blocks), std::vector<CLIPFORMAT>{CF_HDROP});
    // The paths are compared as the portal gave them, the space in "b c.txt" included. Neither
    // file exists here, and both go without bytes.
    EXPECT_EQ(blocks[0].files, (std::vector<platform::HandedOverFile>{{"/run/user/1000/doc/1/a.txt", std::nullopt},
                                                                       {"/run/user/1000/doc/2/b c.txt", std::nullopt}}));
    QDBusConnection::disconnectFromBus(QStringLiteral("handover-portal"));
}

}  // namespace

#include "PasteHandover_test.moc"
