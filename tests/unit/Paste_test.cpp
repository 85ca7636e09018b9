// Paste: the clipboard's formats copied for the drag adapter, then saved through a drop target
// as a drop of the same data, on the offscreen platform's own clipboard.
#include "app/saving/Paste.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Common/MOleDragDrop.h"
#include "app/saving/ClipboardReader.h"
#include "app/saving/DropSaver.h"
#include "platform/CodePage.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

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

std::unique_ptr<QMimeData> Mime(const std::map<QString, QByteArray>& formats)
{
    auto mime = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : formats)
        mime->setData(format, bytes);
    return mime;
}

const QDateTime kMoment(QDate(2026, 12, 16), QTime(14, 30, 5));
const QString kNameFormat = QStringLiteral("application/x-moz-file-promise-dest-filename");

struct CopyCase {
    const char* name;
    std::map<QString, QByteArray> offered;
    QStringList copied;      // sorted, the name format left out
    bool namedAfterMoment;
};

class ClipboardCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ClipboardCopy, TakesWhatTheAdapterReads)
{
    const CopyCase& c = GetParam();
    const auto drag = ClipboardDrag(*Mime(c.offered), kMoment);
    QStringList formats = drag->formats();
    const bool named = formats.removeAll(kNameFormat) > 0 && !c.offered.count(kNameFormat);
    formats.sort();
    EXPECT_EQ(formats, c.copied);
    EXPECT_EQ(named, c.namedAfterMoment);
    if (c.namedAfterMoment) {
        EXPECT_EQ(QString::fromUtf8(drag->data(kNameFormat)), QStringLiteral("图片 2026-12-16 143005"));
    }
    for (const QString& format : formats) {
        if (c.offered.count(format)) {
            EXPECT_EQ(drag->data(format), c.offered.at(format)) << format.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipboardCopy,
    ::testing::Values(
        CopyCase{"Text", {{"text/plain", "hi"}, {"application/x-qt-image", "x"}, {"TIMESTAMP", "1"}}, {"text/plain"}, false},
        CopyCase{"ScreenshotTakesPngOnly",
                 {{"image/bmp", "BM"}, {"image/png", Png()}, {"image/jpeg", "J"}}, {"image/png"}, true},
        CopyCase{"OtherPictureTypeWhenNoPng", {{"image/jpeg", "J"}, {"image/gif", "G"}}, {"image/gif"}, true},
        CopyCase{"PictureWithTextIsStillNamedAfterTheMoment",
                 {{"image/png", Png()}, {"text/plain", "caption"}}, {"image/png", "text/plain"}, true},
        CopyCase{"PictureFromAPageKeepsThePageName",
                 {{"image/png", Png()}, {"text/html", "<img src=\"https://a.example/cat.png\">"}},
                 {"image/png", "text/html"}, false},
        CopyCase{"CopiedFilesKeepTheirNames",
                 {{"image/png", Png()}, {"text/uri-list", "file:///tmp/a.png\r\n"}, {"x-special/gnome-copied-files", "copy"}},
                 {"image/png", "text/uri-list"}, false},
        CopyCase{"GnomeCopiedFilesBecomeAUriList",
                 {{"x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt\nfile:///tmp/b.txt"}}, {"text/uri-list"}, false},
        CopyCase{"Link", {{"text/x-moz-url", "h"}, {"_NETSCAPE_URL", "u"}}, {"_NETSCAPE_URL", "text/x-moz-url"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- saved through a drop target, as the basket and the command line do

class PasteSaving : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.IsValid());
        fs::create_directories(Folder());
        modd_.SetOnSimpleDrop([this](TObject*, IDataObject* data, DWORD, POINTL, DWORD*, TMDropTypes types) {
            ++drops_;
            SaveDrop(data, types, modd_, {"t", Folder().string(), type_, ""},
                     [this](const std::string& path) { saved_.push_back(fs::path(path).filename().string()); });
        });
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    fs::path Folder() const { return dir_.Path() / "target"; }
    bool Paste(std::unique_ptr<QMimeData> mime)
    {
        QGuiApplication::clipboard()->setMimeData(mime.release());
        const ClipboardRead read = ReadClipboardNow(QClipboard::Clipboard);
        return read.drag && PasteDrag(*read.drag, modd_.DropTarget());
    }

    TempFolder dir_;
    TMOleDragDrop modd_{nullptr};
    int type_ = 0;
    int drops_ = 0;
    std::vector<std::string> saved_;
};

TEST_F(PasteSaving, TextBecomesATextFileNamedAfterItsFirstLine)
{
    EXPECT_TRUE(Paste(Mime({{"text/plain", "shopping list\nmilk\n"}})));
    ASSERT_EQ(saved_, std::vector<std::string>{"shopping list.txt"});
    EXPECT_EQ(ReadFileBytes(Folder() / "shopping list.txt"), "shopping list\r\nmilk\r\n");
}

TEST_F(PasteSaving, AnHtmlSelectionBecomesADocumentForAnHtmlTarget)
{
    type_ = 1;
    EXPECT_TRUE(Paste(Mime({{"text/html", "<title>Recipes</title><b>soup</b>"}, {"text/plain", "soup"}})));
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_EQ(fs::path(saved_[0]).extension(), ".htm");
    EXPECT_NE(ReadFileBytes(Folder() / saved_[0]).find("<b>soup</b>"), std::string::npos);
}

TEST_F(PasteSaving, CopiedFilesAreCopied)
{
    const fs::path source = dir_.Path() / "report.pdf";
    WriteFileBytes(source, "%PDF");
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(source.string())).toEncoded() + "\r\n";
    EXPECT_TRUE(Paste(Mime({{"text/uri-list", uri}, {"text/plain", QByteArray::fromStdString(source.string())}})));
    EXPECT_EQ(saved_, std::vector<std::string>{"report.pdf"}) << "the file manager's text rendering is not saved";
    EXPECT_EQ(ReadFileBytes(Folder() / "report.pdf"), "%PDF");
}

TEST_F(PasteSaving, FilesCopiedInGnomesFormAreCopied)
{
    const fs::path source = dir_.Path() / "notes.odt";
    WriteFileBytes(source, "PK");
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(source.string())).toEncoded();
    EXPECT_TRUE(Paste(Mime({{"x-special/gnome-copied-files", "copy\n" + uri}})));
    EXPECT_EQ(saved_, std::vector<std::string>{"notes.odt"});
}

TEST_F(PasteSaving, AScreenshotIsAPngNamedAfterTheMomentNeverOverwriting)
{
    const QByteArray png = Png();
    ASSERT_TRUE(Paste(Mime({{"image/png", png}})));
    ASSERT_TRUE(Paste(Mime({{"image/png", png}})));
    ASSERT_EQ(saved_.size(), 2u);
    const QRegularExpression name(QStringLiteral("^图片 \\d{4}-\\d\\d-\\d\\d \\d{6}( ?\\(1\\))?\\.png$"));
    for (const std::string& file : saved_) {
        EXPECT_TRUE(name.match(QString::fromStdString(platform::AnsiToUtf8(file))).hasMatch()) << file;
        EXPECT_EQ(ReadFileBytes(Folder() / file), png.toStdString());
    }
    EXPECT_NE(saved_[0], saved_[1]);
}

TEST_F(PasteSaving, NothingUsableMakesNoDrop)
{
    EXPECT_FALSE(Paste(Mime({})));
    EXPECT_FALSE(Paste(Mime({{"application/x-unknown", "?"}})));
    EXPECT_FALSE(Paste(nullptr));
    EXPECT_EQ(drops_, 0);
    EXPECT_TRUE(fs::is_empty(Folder()));
}

}  // namespace
