/*
 * Checks the searches that pick a file name out of HTML: the title, the picture's source and the
 * first visible text. The three capture functions are compared with GetRegexCapture run on the
 * patterns below, so those patterns act as their specification, while FirstTextBetweenTags is held
 * to written-out results. A last test uses a document too large for the regular expression and
 * expects the hand-written matchers to answer still.
 */
#include "app/saving/HtmlNamePatterns.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/saving/Mpluginscomm.h"

namespace {

// The first .* is greedy, so the capture starts after the last '>' that still has a closing tag
// behind it: "<title>a > b</title>" gives " b", and of two titles the later one wins.
const std::string kTitle = "<title.*>(.*)</title";
// Greedy matching takes the last slash that still has a quote after it, and captures up to the
// last quote. If the second of two pictures has no slash, the match falls back to the first and
// runs on through the second: one.png"><img src="two.png.
const std::string kPictureAfterSlash = "img.*\\s+src\\s*=\\s*[\"'].*/(.*)[\"']";
// Needs no slash, so it also finds a bare source such as "photo.jpg", where the pattern above
// finds nothing.
const std::string kPictureSource = "img.*\\s+src\\s*=\\s*[\"'](.*)[\"']";

struct PatternCase {
    const char* name;
    std::string text;
};
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

// Small texts the regular-expression engine can still search: the linear matchers must give
// exactly what it gives, tricky greedy cases included.
class NamePatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(NamePatterns, AgreeWithTheirRegularExpressions)
{
    const std::string& text = GetParam().text;
    // All three matchers run on each text, so a text with only a title also checks that the
    // picture searches agree on finding nothing.
    EXPECT_EQ(CaptureTitle(text), GetRegexCapture(text, kTitle));
    EXPECT_EQ(CapturePictureAfterSlash(text), GetRegexCapture(text, kPictureAfterSlash));
    EXPECT_EQ(CapturePictureSource(text), GetRegexCapture(text, kPictureSource));
}

INSTANTIATE_TEST_SUITE_P(Texts, NamePatterns,
    ::testing::Values(
        PatternCase{"Empty", ""},
        PatternCase{"PlainTitle", "<html><head><title>Weekly notes</title></head></html>"},
        PatternCase{"CapitalTitle", "<HEAD><TITLE lang=en>Weekly notes</TITLE></HEAD>"},
        PatternCase{"TwoTitles", "<title>A</title><p>x</p><title>B</title>tail"},
        PatternCase{"GreaterThanInTitle", "<title>a > b</title>"},
        PatternCase{"TitleNotClosed", "<title>open"},
        PatternCase{"CloseBeforeOpen", "</title><title>x"},
        PatternCase{"NoGreaterThanBeforeClose", "<title</title>"},
        PatternCase{"TitleSpansLines", "<title>\r\nline one\r\nline two\r\n</title>"},
        PatternCase{"ImgDoubleQuotes", "<p><img src=\"images/photo.jpg\"></p>"},
        PatternCase{"ImgSingleQuotes", "<img src='images/photo.jpg'>"},
        PatternCase{"ImgBare", "<img src=\"photo.jpg\">"},
        PatternCase{"ImgSpacesAroundEquals", "<IMG\talt=x\r\n SRC =\n 'a/b/c.png' >"},
        PatternCase{"ImgNoSpaceBeforeSrc", "<imgsrc=\"a/b.png\">"},
        PatternCase{"ImgSrcWithoutQuote", "<img src=a/b.png>"},
        PatternCase{"TwoImages", "<img src=\"a/one.png\"><img src=\"b/two.png\">"},
        PatternCase{"TwoImagesSecondBare", "<img src=\"a/one.png\"><img src=\"two.png\">"},
        PatternCase{"QuoteAfterImage", "<img src=\"a/one.png\"> it's"},
        PatternCase{"SlashAfterLastQuote", "<img src=\"one.png\"> a/b"},
        PatternCase{"SrcsetAndSrc", "<img srcset=\"x/1.png 1x\" src=\"y/2.png\">"},
        PatternCase{"DataSrcBeforeSrc", "<img data-src=\"x/1.png\" src=\"2.png\">"},
        PatternCase{"SourceIsLastQuote", "<img src=\""},
        PatternCase{"SrcBeforeImg", "<a src=\"p/q.png\"><img>"},
        PatternCase{"SrcRightAfterImg", "img src='p/q.png'"},
        PatternCase{"TitleAndPicture", "<title>T</title><img src=\"a/b.gif\">"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    std::string text;
    std::string expected;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class FirstText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FirstText, IsTheFirstRunBetweenTags)
{
    EXPECT_EQ(FirstTextBetweenTags(GetParam().text), GetParam().expected);
}

// Empty runs between adjacent tags are passed over, but white space counts as text, so a line
// break and indent can be the result. Text after a '<' that is never closed belongs to the tag:
// "<<<a" yields nothing.
INSTANTIATE_TEST_SUITE_P(Selections, FirstText,
    ::testing::Values(
        TextCase{"BoldWord", "<b>Hello</b> world", "Hello"},
        TextCase{"WordsBeforeAnyTag", "Plain words <i>x</i>", "Plain words "},
        TextCase{"NoTags", "just text", "just text"},
        TextCase{"OnlyTags", "<p><br><img src=x></p>", ""},
        TextCase{"WhiteSpaceCounts", "<p>\r\n  <b>x</b>", "\r\n  "},
        TextCase{"TextAfterLastTag", "<br>tail", "tail"},
        TextCase{"TextAfterUnclosedTag", "<<<a", ""},
        TextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamePatternsOnLargeTexts, FindTheTitleWhereTheEngineGivesUp)
{
    std::string document = "<html><head><title>Weekly notes</title></head><body>";
    // The title stands at the very front, with thousands of tags behind it for a greedy search to
    // back out of.
    while (document.size() < 200000)
        document += "<p>some <b>text</b> and <img src=\"images/photo.jpg\"></p>\r\n";
    document += "</body></html>";
    // Empty here means that the engine gave up, not that there is no title. Should the engine
    // learn to cope with this size, this expectation fails while the matchers are still right.
    EXPECT_EQ(GetRegexCapture(document, kTitle), "");
    EXPECT_EQ(CaptureTitle(document), "Weekly notes");
    // The slashes in the closing tags after the last picture do not count, because no quote
    // follows them.
    EXPECT_EQ(CapturePictureAfterSlash(document), "photo.jpg");
}

}  // namespace
