// Paste: the clipboard's formats copied for the drag adapter, then saved through a drop target
// as a drop of the same data, on the offscreen platform's own clipboard.
#include "app/gathering/Paste.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "Common/MOleDragDrop.h"
#include "app/gathering/ClipboardReader.h"
#include "app/saving/DropSaver.h"
#include "platform/winapi/CodePage.h"
#include "support/SaveFolders.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Tests that compare bytes take one result and use it both as the offer and as the expected
// content, so what is checked is that the picture passes through without being encoded again.
QByteArray Png()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The clipboard's formats in the order its owner lists them.
using Formats = std::vector<std::pair<QString, QByteArray>>;

// The formats keep the order they are set in, which matters where the first picture type listed is
// the one taken. An empty list gives an object without formats, which is not the same as a null
// one.
std::unique_ptr<QMimeData> Mime(const Formats& formats)
{
    auto mime = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : formats)
        mime->setData(format, bytes);
    return mime;
}

// A fixed moment makes the name predictable: 14:30:05 on 16 December 2026 becomes "2026-12-16
// 143005", with no colons in the time.
const QDateTime kMoment(QDate(2026, 12, 16), QTime(14, 30, 5));
// The drag carries a picture's name under this format, without an extension; the saved file gets
// its .png later.
const QString kNameFormat = QStringLiteral("application/x-moz-file-promise-dest-filename");

// The word before the moment has three sources here: 图片 with no translator installed, "Picture"
// with the English one, and the caller's own word, which wins even while the English translator is
// installed.
TEST(PastedPicture, IsNamedInTheInterfaceLanguage)
{
    const Formats screenshot{{"image/png", Png()}};
    EXPECT_EQ(QString::fromUtf8(ClipboardDrag(*Mime(screenshot), kMoment)->data(kNameFormat)),
              QStringLiteral("图片 2026-12-16 143005"));

    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/dropbasket_en.qm")));
    // The translator acts on the whole program, so it is installed only while the two names are
    // made and taken out before they are compared. Later tests expect 图片 again.
    QCoreApplication::installTranslator(&english);
    const QString name = QString::fromUtf8(ClipboardDrag(*Mime(screenshot), kMoment)->data(kNameFormat));
    // The reading child is handed the word, as it has no translation of its own.
    const QString handed = QString::fromUtf8(ClipboardDrag(*Mime(screenshot), kMoment, QStringLiteral("Bild"))->data(kNameFormat));
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(name, QStringLiteral("Picture 2026-12-16 143005"));
    EXPECT_EQ(handed, QStringLiteral("Bild 2026-12-16 143005"));
}

struct CopyCase {
    const char* name;
    Formats offered;
    Formats copied;  // and their bytes, sorted by format, the name format left out
    bool namedAfterMoment;
};

class ClipboardCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ClipboardCopy, TakesWhatTheAdapterReads)
{
    const CopyCase& c = GetParam();
    // The offered data is a temporary that ends with this statement, so the drag must have copied
    // the bytes it is asked for below.
    const auto drag = ClipboardDrag(*Mime(c.offered), kMoment);
    QStringList formats = drag->formats();
    // The name is taken out of the list and checked by itself, so the cases need not repeat it
    // among the copied formats.
    const bool named = formats.removeAll(kNameFormat) > 0;
    // Copied is compared as an ordered list, so the formats are sorted and the cases must list
    // them sorted too: "_NETSCAPE_URL" stands before "text/x-moz-url" because an underscore sorts
    // before a small t.
    formats.sort();
    Formats copied;
    for (const QString& format : formats)
        copied.emplace_back(format, drag->data(format));
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(named, c.namedAfterMoment);
    if (c.namedAfterMoment) {
        EXPECT_EQ(QString::fromUtf8(drag->data(kNameFormat)), QStringLiteral("图片 2026-12-16 143005"));
    }
}

// Only one picture type is taken: PNG even when BMP is listed before it, otherwise the first
// listed, so JPEG before GIF. The picture is named after the moment unless HTML or a file list
// comes with it; plain text alone does not prevent that. GNOME's list is used only without a URI
// list, and its first line, the word "copy", is not taken as a file.
INSTANTIATE_TEST_SUITE_P(Cases, ClipboardCopy,
    ::testing::Values(
        CopyCase{"Text", {{"text/plain", "hi"}, {"application/x-qt-image", "x"}, {"TIMESTAMP", "1"}}, {{"text/plain", "hi"}}, false},
        CopyCase{"ScreenshotTakesPngOnly",
                 {{"image/bmp", "BM"}, {"image/png", Png()}, {"image/jpeg", "J"}}, {{"image/png", Png()}}, true},
        CopyCase{"FirstPictureTypeListedWhenNoPng", {{"image/jpeg", "J"}, {"image/gif", "G"}}, {{"image/jpeg", "J"}}, true},
        CopyCase{"PictureWithTextIsStillNamedAfterTheMoment",
                 {{"image/png", Png()}, {"text/plain", "caption"}}, {{"image/png", Png()}, {"text/plain", "caption"}}, true},
        CopyCase{"PictureFromAPageKeepsThePageName",
                 {{"image/png", Png()}, {"text/html", "<img src=\"https://a.example/cat.png\">"}},
                 {{"image/png", Png()}, {"text/html", "<img src=\"https://a.example/cat.png\">"}}, false},
        CopyCase{"CopiedFilesKeepTheirNames",
                 {{"image/png", Png()}, {"text/uri-list", "file:///tmp/a.png\r\n"}, {"x-special/gnome-copied-files", "copy"}},
                 {{"image/png", Png()}, {"text/uri-list", "file:///tmp/a.png\r\n"}}, false},
        // (A URI list is kept as URLs and read back one a line, each ended by CR LF.)
        CopyCase{"GnomeCopiedFilesBecomeAUriList",
                 {{"x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt\nfile:///tmp/b.txt"}},
                 {{"text/uri-list", "file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n"}}, false},
        CopyCase{"Link", {{"text/x-moz-url", "h"}, {"_NETSCAPE_URL", "u"}}, {{"_NETSCAPE_URL", "u"}, {"text/x-moz-url", "h"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- saved through a drop target, as the basket and the command line do

class PasteSaving : public SaveFolders {
protected:
    // The handler reads type_ when a drop arrives, not when it is set here, so a test can still
    // choose the target's type in its own body before it pastes.
    void SetUp() override
    {
        SaveFolders::SetUp();
        modd_.SetOnSimpleDrop([this](TObject*, IDataObject* data, DWORD, POINTL, DWORD*, TMDropTypes types) {
            // Counted before anything is saved, so a test can tell that no drop was made from a
            // drop that saved nothing.
            ++drops_;
            // Only the file name is kept, in the encoding SaveDrop reports it in. Names beyond
            // ASCII therefore need AnsiToUtf8 or Ansi when they are compared.
            SaveDrop(data, types, modd_, {"t", Target().string(), type_, ""},
                     [this](const std::string& path) { saved_.push_back(fs::path(path).filename().string()); });
        });
    }
    // The clipboard belongs to the whole program, so what one test put there would otherwise still
    // be there for the next.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    bool Paste(std::unique_ptr<QMimeData> mime)
    {
        // The clipboard takes ownership of the data, hence release(). A null pointer is passed on
        // as it is, which one test uses.
        QGuiApplication::clipboard()->setMimeData(mime.release());
        // The offscreen platform's clipboard is read in place, before ReadClipboard returns.
        std::optional<ClipboardRead> read;
        // The optional tells a callback that was never called, which is a failure, from one called
        // with no drag, which is the normal answer for an unusable clipboard.
        ReadClipboard(QClipboard::Clipboard, nullptr, [&](ClipboardRead r) { read = std::move(r); });
        EXPECT_TRUE(read);
        // The drop target is reached only when there is a drag; otherwise the result is false and
        // the handler above does not run.
        return read && read->drag && PasteDrag(*read->drag, modd_.DropTarget());
    }

    TMOleDragDrop modd_{nullptr};
    // Goes to SaveDrop as the target's type. The tests leave 0 for a text target and set 1 for one
    // that prefers HTML.
    int type_ = 0;
    int drops_ = 0;
    std::vector<std::string> saved_;
};

TEST_F(PasteSaving, TextBecomesATextFileNamedAfterItsFirstLine)
{
    EXPECT_TRUE(Paste(Mime({{"text/plain", "shopping list\nmilk\n"}})));
    ASSERT_EQ(saved_, std::vector<std::string>{"shopping list.txt"});
    // Each LF is written as CR LF, so the 19 bytes pasted become 21 in the file.
    EXPECT_EQ(ReadFileBytes(Target() / "shopping list.txt"), "shopping list\r\nmilk\r\n");
}

// The HTML type is a preference: with no HTML on offer the name, extension and bytes are the same
// as on a text target.
TEST_F(PasteSaving, TextWithoutAPageIsSavedAsTextOnAnHtmlTarget)
{
    type_ = 1;
    EXPECT_TRUE(Paste(Mime({{"text/plain", "shopping list\nmilk\n"}})));
    ASSERT_EQ(saved_, std::vector<std::string>{"shopping list.txt"});
    EXPECT_EQ(ReadFileBytes(Target() / "shopping list.txt"), "shopping list\r\nmilk\r\n");
}

TEST_F(PasteSaving, AnHtmlSelectionBecomesADocumentForAnHtmlTarget)
{
    type_ = 1;
    EXPECT_TRUE(Paste(Mime({{"text/html", "<title>Recipes</title><b>soup</b>"}, {"text/plain", "soup"}})));
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_EQ(fs::path(saved_[0]).extension(), ".htm");
    // Looks for the markup inside the document and not for equal bytes, so the test does not
    // depend on what else the file holds around it.
    EXPECT_NE(ReadFileBytes(Target() / saved_[0]).find("<b>soup</b>"), std::string::npos);
}

TEST_F(PasteSaving, CopiedFilesAreCopied)
{
    const fs::path source = Sources() / "report.pdf";
    WriteFileBytes(source, "%PDF");
    // A line of a URI list ends with CR LF, so the break is added to the encoded address.
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(source.string())).toEncoded() + "\r\n";
    // The path is offered as plain text as well, the way a file manager does. Comparing the whole
    // list of saved names shows that no text file was made of it.
    EXPECT_TRUE(Paste(Mime({{"text/uri-list", uri}, {"text/plain", QByteArray::fromStdString(source.string())}})));
    EXPECT_EQ(saved_, std::vector<std::string>{"report.pdf"}) << "the file manager's text rendering is not saved";
    EXPECT_EQ(ReadFileBytes(Target() / "report.pdf"), "%PDF");
}

TEST_F(PasteSaving, FilesCopiedInGnomesFormAreCopied)
{
    QByteArray list = "copy";
    for (const auto& [name, bytes] : {std::pair{"notes.odt", "PK notes"}, std::pair{"plan.txt", "plan"}}) {
        const fs::path source = Sources() / name;
        WriteFileBytes(source, bytes);
        // The break goes before each address, so the list reads "copy", then one address a line,
        // with none after the last. The files are expected in this same order.
        list += "\n" + QUrl::fromLocalFile(QString::fromStdString(source.string())).toEncoded();
    }
    EXPECT_TRUE(Paste(Mime({{"x-special/gnome-copied-files", list}})));
    EXPECT_EQ(saved_, (std::vector<std::string>{"notes.odt", "plan.txt"}));
    EXPECT_EQ(ReadFileBytes(Target() / "notes.odt"), "PK notes");
    EXPECT_EQ(ReadFileBytes(Target() / "plan.txt"), "plan");
}

TEST_F(PasteSaving, AScreenshotIsAPngNamedAfterTheMomentNeverOverwriting)
{
    const QByteArray png = Png();
    ASSERT_TRUE(Paste(Mime({{"image/png", png}})));
    ASSERT_EQ(saved_.size(), 1u);
    // This paste takes its name from the real time of the read, so only the pattern can be
    // checked: a date with dashes, then six digits for the time.
    const QRegularExpression name(QStringLiteral("^图片 \\d{4}-\\d\\d-\\d\\d \\d{6}\\.png$"));
    EXPECT_TRUE(name.match(QString::fromStdString(platform::AnsiToUtf8(saved_[0]))).hasMatch()) << saved_[0];
    EXPECT_EQ(ReadFileBytes(Target() / saved_[0]), png.toStdString());

    // Two screenshots of one moment: the same name, the second under the next free one.
    saved_.clear();
    // The drag already carries a name made from kMoment, and that name must survive being put on
    // the clipboard and read again. Otherwise the two pastes would be named after the time of
    // their reading and might not collide.
    ASSERT_TRUE(Paste(ClipboardDrag(*Mime({{"image/png", png}}), kMoment)));
    ASSERT_TRUE(Paste(ClipboardDrag(*Mime({{"image/png", png}}), kMoment)));
    // The number goes before the extension, and the first file keeps its plain name.
    EXPECT_EQ(saved_, (std::vector<std::string>{platform::Ansi("图片 2026-12-16 143005.png"),
                                                 platform::Ansi("图片 2026-12-16 143005(1).png")}));
    // Both files are read back, so a second paste that wrote into the first one's file would show.
    for (const std::string& file : saved_)
        EXPECT_EQ(ReadFileBytes(Target() / file), png.toStdString());
}

// Three ways to have nothing: data without formats, a format the adapter does not read, and no
// data at all. Each must end before the drop target, which the drop count shows, as an empty
// folder alone would not.
TEST_F(PasteSaving, NothingUsableMakesNoDrop)
{
    EXPECT_FALSE(Paste(Mime({})));
    EXPECT_FALSE(Paste(Mime({{"application/x-unknown", "?"}})));
    EXPECT_FALSE(Paste(nullptr));
    EXPECT_EQ(drops_, 0);
    EXPECT_TRUE(fs::is_empty(Target()));
}

}  // namespace
