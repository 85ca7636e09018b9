/*
 * Builds clipboard HTML data, a text header with byte offsets followed by a page, and feeds it to
 * ParseHtmlClipData and SaveHtmlClipDocument. The parser cuts the document out by the offsets,
 * ends its lines in CR LF and picks a name from the title, the fragment's first words or a
 * picture's file name, with an untitled name as the last resort. Saving turns that name into a
 * valid, unused file name and writes the document in the system code page. A parse failure leaves
 * the parser as an exception, but saving shows it in an error box and returns false.
 */
#include "app/saving/HtmlClipDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/winapi/ClipboardBlocks.h"
#include "platform/winapi/CodePage.h"
#include "platform/posix/Exception.h"
#include "platform/winapi/MessageBox.h"
#include "support/FakeDataObject.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Offsets are padded to ten digits, so the header's length depends on the version text alone: 105
// bytes for "1.0", 106 for "1.00". Tests with fixed offsets rely on these sizes.
std::string Header(const std::string& version, long startHtml, long endHtml, long startFragment, long endFragment)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer,
                  "Version:%s\r\nStartHTML:%010ld\r\nEndHTML:%010ld\r\nStartFragment:%010ld\r\nEndFragment:%010ld\r\n",
                  version.c_str(), startHtml, endHtml, startFragment, endFragment);
    return buffer;
}

// Version 1.0 data whose offsets point exactly at the document and, inside it, the fragment.
std::string ClipData(const std::string& before, const std::string& fragment, const std::string& after)
{
    // Zeros can stand in for the offsets while measuring, because the padding gives the real
    // header the same length.
    const long headerSize = static_cast<long>(Header("1.0", 0, 0, 0, 0).size());
    const long start = headerSize;
    const long fragmentStart = start + static_cast<long>(before.size());
    const long fragmentEnd = fragmentStart + static_cast<long>(fragment.size());
    const long end = fragmentEnd + static_cast<long>(after.size());
    return Header("1.0", start, end, fragmentStart, fragmentEnd) + before + fragment + after;
}

// The head lies outside the fragment, so a title given here can be found only by searching the
// document, not the fragment alone.
std::string Page(const std::string& head, const std::string& fragment)
{
    return ClipData("<html><head>" + head + "</head><body><!--StartFragment-->", fragment,
                    "<!--EndFragment--></body></html>");
}

// ---- offsets ----

struct VersionCase {
    const char* name;
    std::string version;
    bool fromZero;
};
// GoogleTest calls this to print a parameter; without it a failing case would be shown as raw
// bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class HtmlClipVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(HtmlClipVersion, OnlyVersionOneCountsFromZero)
{
    // These versions have four characters, so the header ends at 106 and the letters start there:
    // index 109 holds 'd' and 110 holds 'e'. Neighbouring letters differ, so a start that is off
    // by one shows in both document and name.
    std::string data = Header(GetParam().version, 110, 300, 110, 115);
    for (char c = 'a'; data.size() < 400; c = c == 'z' ? 'a' : static_cast<char>(c + 1))
        data += c;
    // Versions that do not count from zero count from one, so their offset 110 means index 109.
    // The lengths stay the same: 300 - 110 = 190 for the document and 115 - 110 = 5 for the name.
    // 1.05 still counts from zero because it is cut to 1.0.
    const std::size_t start = GetParam().fromZero ? 110 : 109;

    HtmlClipDocument parsed = ParseHtmlClipData(data);
    EXPECT_EQ(parsed.Document, data.substr(start, 190) + "\r\n");
    EXPECT_EQ(parsed.Name, data.substr(start, 5));
}

INSTANTIATE_TEST_SUITE_P(Versions, HtmlClipVersion,
    ::testing::Values(VersionCase{"OneZero", "1.00", true}, VersionCase{"ZeroNine", "0.90", false},
                      VersionCase{"OneZeroFiveTruncates", "1.05", true}, VersionCase{"OneOne", "1.10", false},
                      VersionCase{"Two", "2.00", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- document and name ----

struct ParseCase {
    const char* name;
    std::string data;
    std::string document;  // empty: not checked
    std::string fileName;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class HtmlClipParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HtmlClipParse, FindsDocumentAndName)
{
    HtmlClipDocument parsed = ParseHtmlClipData(GetParam().data);
    if (!GetParam().document.empty()) {
        EXPECT_EQ(parsed.Document, GetParam().document);
    }
    EXPECT_EQ(parsed.Name, GetParam().fileName);
}

// The name given when neither title, words nor picture offers one.
const std::string kUntitled = "\xE6\x9C\xAA\xE5\x91\xBD\xE5\x90\x8D";  // 未命名 (the tests run in UTF-8)

INSTANTIATE_TEST_SUITE_P(Pages, HtmlClipParse,
    ::testing::Values(
        ParseCase{"WholeDocumentWithLinesInCrLf", ClipData("<html>\n<head><title>T</title></head>\r", "x", "\r\n</html>"),
                  "<html>\r\n<head><title>T</title></head>\r\nx\r\n</html>\r\n", "T"},
        ParseCase{"TitleInCapitals", Page("<TITLE>Weekly notes</TITLE>", "x"), "", "Weekly notes"},
        ParseCase{"BoldWordBeforeOthers", Page("", "<b>Hello</b> world"), "", "Hello"},
        ParseCase{"WordsBeforeAnyTag", Page("", "Words first <i>then</i>"), "", "Words first "},
        ParseCase{"PictureInDoubleQuotes", Page("", "<p><img src=\"images/photo.jpg\"></p>"), "", "photo"},
        ParseCase{"PictureInSingleQuotes", Page("", "<img src='images/photo.jpg'>"), "", "photo"},
        ParseCase{"PictureBare", Page("", "<img src=\"photo.jpg\">"), "", "photo"},
        ParseCase{"PictureWithoutExtension", Page("", "<img src=\"a/photo\">"), "", "photo"},
        ParseCase{"NothingToNameBy", Page("", "<br><hr>"), "", kUntitled},
        ParseCase{"SingleSpaceTitle", Page("<title> </title>", "x"), "", " "},
        // A broken sequence costs its bytes, not the document.
        ParseCase{"BrokenBytesAmongValidOnes", ClipData("", "<p>\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xC0\x80\xED\xA0\x80x</p>", ""),
                  "<p>\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80?????x</p>\r\n", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80?????x"},
        ParseCase{"CutUtf8Sequence", Header("1.0", 105, 112, 105, 112) + "<p>ab\xE4\xB8\xAD</p>", "<p>ab??\r\n", "ab??"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlClipParseEdges, EndBeforeStartGivesEmptyDocument)
{
    // The data is 205 bytes long, so both offsets lie inside it and it is their order that empties
    // the document. No line end is added to an empty document.
    HtmlClipDocument parsed = ParseHtmlClipData(Header("1.0", 150, 120, 150, 120) + std::string(100, 'x'));
    EXPECT_EQ(parsed.Document, "");
    EXPECT_EQ(parsed.Name, kUntitled);
}

// Found by the html_format fuzzer: an empty drag of HTML makes a block with an empty fragment,
// whose searches ran over a view with no data (undefined behaviour under the sanitizers).
TEST(HtmlClipParseEdges, EmptyDraggedHtmlIsAnUnnamedDocument)
{
    const HtmlClipDocument parsed = ParseHtmlClipData(platform::HtmlFormatBlock(platform::DecodeMimeText(QByteArray())));
    EXPECT_EQ(parsed.Document, "<html><body><!--StartFragment--><!--EndFragment--></body></html>\r\n");
    EXPECT_EQ(parsed.Name, platform::Ansi("未命名"));
}

TEST(HtmlClipParseEdges, OffsetsBeforeTheStartKeepTheirLength)
{
    // From -5 to 3 is a length of 8. The start moves up to the beginning but the length stays,
    // which gives the eight characters of "Version:".
    HtmlClipDocument parsed = ParseHtmlClipData("Version:0.9\r\nStartHTML:-5\r\nEndHTML:3\r\nStartFragment:0\r\nEndFragment:0\r\n");
    EXPECT_EQ(parsed.Document, "Version:\r\n");
}

struct BadHeaderCase {
    const char* name;
    std::string data;
    std::string message;
};
void PrintTo(const BadHeaderCase& c, std::ostream* os) { *os << c.name; }

class HtmlClipBadHeader : public ::testing::TestWithParam<BadHeaderCase> {};

// A missing field is converted as empty text, hence the '' in the messages. The version is
// converted before the offsets: the first two cases also lack EndHTML, yet it is the version that
// is reported. A field name counts only at the start of a line.
TEST_P(HtmlClipBadHeader, RaisesTheConversionMessage)
{
    try {
        ParseHtmlClipData(GetParam().data);
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, HtmlClipBadHeader,
    ::testing::Values(
        BadHeaderCase{"NoVersion", "StartHTML:1\r\n", "'' is not a valid floating point value"},
        BadHeaderCase{"VersionNotANumber", "Version:one\r\nStartHTML:1\r\n", "'one' is not a valid floating point value"},
        BadHeaderCase{"StartNotAnInteger", "Version:1.0\r\nStartHTML:12x\r\nEndHTML:20\r\n", "'12x' is not a valid integer value"},
        BadHeaderCase{"NoStartFragment", "Version:1.0\r\nStartHTML:1\r\nEndHTML:20\r\nEndFragment:5\r\n", "'' is not a valid integer value"},
        BadHeaderCase{"HeaderMidLineDoesNotCount", "Version:1.0\r\nStartHTML:1\r\n xEndHTML:20\r\n", "'' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- saving ----

class HtmlClipSave : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.IsValid()); }

    bool Save(const std::string& data, const std::string& folder)
    {
        FakeDataObject object;
        object.Add(CF_HTML, data);
        return SaveHtmlClipDocument(&object, modd_, folder);
    }
    bool Save(const std::string& data) { return Save(data, dir_.Path().string()); }

    // A set, because a directory is listed in no fixed order.
    std::set<std::string> FolderNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempFolder dir_;
    // Shared by the saves of one test; the tests check that its Ansicode is true after successes
    // and failures alike.
    TMOleDragDrop modd_{nullptr};
    MessageBoxRecorder boxes_;
};

// The colon and the leading dot become their full-width forms, and 40 letters are cut to 32. The
// blank title and the two pages with nothing to name them share the untitled name, so the later
// ones get (1) and (2). In the expected names the literal is split before "b", since the hex
// escape would otherwise take that letter as a digit.
TEST_F(HtmlClipSave, NamesGoThroughValidAndUniqueNames)
{
    EXPECT_TRUE(Save(Page("<title>a:b</title>", "x")));
    EXPECT_TRUE(Save(Page("<title>" + std::string(40, 'k') + "</title>", "x")));
    EXPECT_TRUE(Save(Page("<title> </title>", "x")));
    EXPECT_TRUE(Save(Page("", "<br>")));
    EXPECT_TRUE(Save(Page("", "<br>")));
    EXPECT_TRUE(Save(Page("<title>.hidden</title>", "x")));
    // A blank title is no name: the page is not hidden as ".htm" but takes the untitled name.
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"a\xEF\xBC\x9A" "b.htm", std::string(32, 'k') + ".htm",
                                                    kUntitled + ".htm", kUntitled + "(1).htm", kUntitled + "(2).htm",
                                                    "\xEF\xBC\x8Ehidden.htm"}));
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_TRUE(modd_.Ansicode());
}

TEST_F(HtmlClipSave, RawUtf8IsConvertedOnceToTheSystemCodePage)
{
    const platform::CodePage previous = platform::SystemCodePage();
    platform::SetSystemCodePage("GBK");
    bool saved = Save(Page("<title>\xE4\xB8\xAD\xE6\x96\x87</title>", "x"));
    // The code page is global to the process, so it is put back before the assertion, which leaves
    // the test at once on failure.
    platform::SetSystemCodePage(previous);

    ASSERT_TRUE(saved);
    // File name and content both hold the two characters of the title as GBK bytes; the rest of
    // the page is ASCII and stays as it was.
    EXPECT_EQ(ReadFileBytes(dir_.Path() / "\xD6\xD0\xCE\xC4.htm"),
              "<html><head><title>\xD6\xD0\xCE\xC4</title></head><body><!--StartFragment-->x<!--EndFragment--></body></html>\r\n");
    EXPECT_TRUE(modd_.Ansicode());
}

TEST_F(HtmlClipSave, GbkBlankAndDottedTitlesAreNotHidden)
{
    const platform::CodePage previous = platform::SystemCodePage();
    platform::SetSystemCodePage("GBK");
    const bool saved = Save(Page("<title>  </title>", "x")) && Save(Page("<title>.x</title>", "x"));
    platform::SetSystemCodePage(previous);

    ASSERT_TRUE(saved);
    // The GBK bytes of the untitled name and of the full-width dot.
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"\xCE\xB4\xC3\xFC\xC3\xFB.htm", "\xA3\xAEx.htm"}));
}

TEST_F(HtmlClipSave, EmptyDocumentIsAnEmptyFile)
{
    EXPECT_TRUE(Save(Header("1.0", 150, 120, 150, 120)));
    EXPECT_EQ(ReadFileBytes(dir_.Path() / (kUntitled + ".htm")), "");
}

TEST_F(HtmlClipSave, FailuresAreShownInAnErrorBoxAndSaveNothing)
{
    const std::string gone = (dir_.Path() / "gone").string();
    // EndHTML is there but the fragment offsets are not, so this fails in parsing, before a file
    // name is needed.
    EXPECT_FALSE(Save("Version:1.0\r\nStartHTML:1\r\nEndHTML:20\r\n"));
    // The data is good here; the folder does not exist, so creating the file is what fails.
    EXPECT_FALSE(Save(Page("<title>Page</title>", "x"), gone));

    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_TRUE(IsErrorBox(boxes_.Boxes()[0], "'' is not a valid integer value"));
    EXPECT_TRUE(IsErrorBox(boxes_.Boxes()[1], "Cannot create file " + gone + "/Page.htm"));
    EXPECT_TRUE(FolderNames().empty());
    EXPECT_TRUE(modd_.Ansicode());
}

}  // namespace
