// Saved files as a drag and the clipboard offer them.
#include "app/shelf/FilesMime.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include <memory>

#include "support/TempFolder.h"

namespace {

// File names as raw bytes beside the exact list they must give, so a case can hold a name that is
// not UTF-8.
struct UriCase {
    const char* name;
    std::vector<std::string> paths;
    QByteArray expected;
};

class FileUris : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUris, ArePercentEncodedLinesEndedByCrLf)
{
    // CR LF ends every line, the last one included. A line break inside a name must come out as
    // %0A, or it would split one file into two entries.
    EXPECT_EQ(UriList(GetParam().paths), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileUris,
    ::testing::Values(
        UriCase{"plain", {"/tmp/a.txt"}, "file:///tmp/a.txt\r\n"},
        UriCase{"space_hash_percent", {"/tmp/a b#1%.txt"}, "file:///tmp/a%20b%231%25.txt\r\n"},
        UriCase{"utf8", {"/tmp/中.txt"}, "file:///tmp/%E4%B8%AD.txt\r\n"},
        UriCase{"not_utf8", {"/tmp/\xB0\xA1"}, "file:///tmp/%B0%A1\r\n"},
        UriCase{"line_break_in_a_name", {"/tmp/a\nb"}, "file:///tmp/a%0Ab\r\n"},
        UriCase{"two", {"/a", "/b"}, "file:///a\r\nfile:///b\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DragText, IsTheTextOfASingleTextFileElseThePaths)
{
    TempFolder temp;
    const std::string text = (temp.Path() / "note.txt").string();
    const std::string other = (temp.Path() / "pic.png").string();
    WriteFileBytes(text, "the note\r\nsecond");
    WriteFileBytes(other, "png");
    // The file's bytes are handed on as they are, with CR LF not turned into LF.
    EXPECT_EQ(PlainText({text}), "the note\r\nsecond");
    EXPECT_EQ(PlainText({other}), QByteArray::fromStdString(other));
    EXPECT_EQ(PlainText({text, other}), QByteArray::fromStdString(text + "\n" + other));

    // The returned object is owned by the caller, so the unique_ptr deletes it.
    std::unique_ptr<QMimeData> drag(DragMimeData({text}));
    // The comparison covers the order as well: the files are offered before the text.
    EXPECT_EQ(drag->formats(), (QStringList{"text/uri-list", "text/plain"}));
    EXPECT_EQ(drag->data("text/plain"), "the note\r\nsecond");
}

TEST(ClipboardFiles, AreOfferedAsFileManagersCopyThem)
{
    std::unique_ptr<QMimeData> data(ClipboardMimeData({"/f/a b.txt", "/f/c"}));
    EXPECT_EQ(data->data("text/uri-list"), "file:///f/a%20b.txt\r\nfile:///f/c\r\n");
    // Here the first line is the action and line feeds only separate the entries, so unlike in the
    // URI list nothing follows the last one.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\nfile:///f/a%20b.txt\nfile:///f/c");
    EXPECT_EQ(data->data("text/plain"), "/f/a b.txt\n/f/c");
}

}  // namespace
