#include "app/saving/Mpluginscomm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/posix/Exception.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

const std::string kGbkChinese = "\xD6\xD0";  // 中
// GBK characters whose trail byte is "\" and "|".
const std::string kGbkTrailBackslash = "\x81\x5C";
const std::string kGbkTrailBar = "\x81\x7C";
const std::string kEmoji = "\xF0\x9F\x98\x80";  // two UTF-16 units

// ---- GetValidFileName ----

struct ValidNameCase {
    // Becomes the last part of the gtest test name, so it may hold only letters, digits and
    // underscores and must be unique within its instantiation.
    const char* name;
    const char* codePage;
    std::string text;
    std::string expected;
};
// gtest finds this overload by argument-dependent lookup and prints the case name in its messages.
// Without it the struct would be dumped as raw bytes.
void PrintTo(const ValidNameCase& c, std::ostream* os) { *os << c.name; }

// Shared by two tables, Texts and Controls. Controls shows that trimming happens on both sides of
// the cut: leading blanks go first, so four of them before 40 letters still leave 32, and a blank
// that ends up as the 32nd character goes afterwards, leaving 31.
class ValidFileName : public ::testing::TestWithParam<ValidNameCase> {};

TEST_P(ValidFileName, CutsAndReplaces)
{
    const ValidNameCase& c = GetParam();
    EXPECT_EQ(GetValidFileName(c.text, c.codePage), c.expected);
}

// Of the eleven special characters CR is dropped, LF becomes a blank and the other nine become
// look-alikes. The limit is 32 UTF-16 units, counted before replacing: 32 question marks turn into
// 64 GBK bytes, and 31 letters plus an emoji of two units make 33, so the whole emoji goes.
// Literals such as "\xC2" "b" are split because a hex escape would otherwise swallow the following
// b.
INSTANTIATE_TEST_SUITE_P(Texts, ValidFileName,
    ::testing::Values(
        ValidNameCase{"GbkSlashColonStar", "GBK", "a/b:x*y", "a\xA1\xC2" "b\xA3\xBA" "x\xA1\xF9" "y"},
        ValidNameCase{"GbkQuotes", "GBK", "\"x\"", "\xA3\xA2x\xA3\xA2"},
        ValidNameCase{"GbkAllElevenInTableOrder", "GBK", "a\r\n\\\"/:*?<>|",
                      "a \xA3\xDC\xA3\xA2\xA1\xC2\xA3\xBA\xA1\xF9\xA3\xBF\xA1\xB4\xA1\xB5\xA1\xAC"},
        ValidNameCase{"Utf8AllElevenInTableOrder", "UTF-8", "a\r\n\\\"/:*?<>|",
                      "a \xEF\xBC\xBC\xEF\xBC\x82\xC3\xB7\xEF\xBC\x9A\xE2\x80\xBB\xEF\xBC\x9F\xE3\x80\x88\xE3\x80\x89\xE2\x80\x96"},
        ValidNameCase{"GbkFortyChineseKeepsThirtyTwo", "GBK", Repeat(kGbkChinese, 40), Repeat(kGbkChinese, 32)},
        ValidNameCase{"Utf8FortyChineseKeepsThirtyTwo", "UTF-8", Repeat("\xE4\xB8\xAD", 40), Repeat("\xE4\xB8\xAD", 32)},
        ValidNameCase{"FortyLettersKeepThirtyTwo", "GBK", std::string(40, 'k'), std::string(32, 'k')},
        ValidNameCase{"ThirtyTwoStayWhole", "UTF-8", std::string(32, 'k'), std::string(32, 'k')},
        ValidNameCase{"ThirtyThreeBecomeThirtyTwo", "UTF-8", std::string(33, 'k'), std::string(32, 'k')},
        // The cut comes first: a CR within the 32 shrinks the name, nothing behind it moves up.
        ValidNameCase{"CrTenthOfThirtyTwo", "GBK", std::string(9, 'a') + "\r" + std::string(22, 'b'),
                      std::string(9, 'a') + std::string(22, 'b')},
        ValidNameCase{"LfTenthOfThirtyTwo", "GBK", std::string(9, 'a') + "\n" + std::string(22, 'b') + "cut",
                      std::string(9, 'a') + " " + std::string(22, 'b')},
        ValidNameCase{"LookAlikesMayPassThirtyTwoBytes", "GBK", std::string(32, '?') + "x",
                      Repeat("\xA3\xBF", 32)},
        ValidNameCase{"Empty", "GBK", "", ""},
        ValidNameCase{"OnlySpaces", "UTF-8", "   ", ""},
        ValidNameCase{"DotsStayTabsBecomeSpacesEndsTrimmed", "UTF-8", " .a\tb. ", ".a b."},
        ValidNameCase{"GbkTrailBytesAreNotCharacters", "GBK", kGbkTrailBackslash + kGbkTrailBar + "|",
                      kGbkTrailBackslash + kGbkTrailBar + "\xA1\xAC"},
        ValidNameCase{"SurrogatePairNeverHalved", "UTF-8", std::string(31, 'a') + kEmoji + "b", std::string(31, 'a')},
        ValidNameCase{"SurrogatePairEndingAtThirtyTwoStays", "UTF-8", std::string(30, 'a') + kEmoji + "b",
                      std::string(30, 'a') + kEmoji}),
    [](const auto& info) { return std::string(info.param.name); });

// Control characters and white space at the ends, from dropped text and page titles.
INSTANTIATE_TEST_SUITE_P(Controls, ValidFileName,
    ::testing::Values(
        ValidNameCase{"TerminalTitleEscape", "UTF-8", "\x1b]0;owned\x07name", "]0;ownedname"},
        ValidNameCase{"EveryC0AndDelDropped", "UTF-8",
                      "a\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a"
                      "\x1b\x1c\x1d\x1e\x1f\x7f" "b",
                      "ab"},
        ValidNameCase{"TabBecomesSpace", "UTF-8", "a\tb", "a b"},
        ValidNameCase{"GbkControlsAroundChinese", "GBK", "\x1b" + kGbkChinese + "\x7f" + kGbkChinese,
                      kGbkChinese + kGbkChinese},
        ValidNameCase{"SelectionWithSpacesAtBothEnds", "UTF-8", " Writer line: A/B \t",
                      "Writer line\xEF\xBC\x9A A\xC3\xB7" "B"},
        ValidNameCase{"IdeographicAndNoBreakSpacesAtEnds", "UTF-8", "\xE3\x80\x80\xC2\xA0" "x\xE3\x80\x80", "x"},
        ValidNameCase{"LeadingBlanksDoNotCountTowardsThirtyTwo", "UTF-8", "\r\n  " + std::string(40, 'k'),
                      std::string(32, 'k')},
        ValidNameCase{"SpaceAtTheCutIsTrimmed", "UTF-8", std::string(31, 'k') + " tail", std::string(31, 'k')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WithoutControls, DropsControlsAndTrimsSpaces)
{
    // Only the control byte itself goes: after ESC is dropped, the rest of a terminal sequence,
    // such as "[31m", stays as plain text. Text made of nothing but controls gives an empty
    // string.
    const std::pair<std::string, std::string> cases[] = {
        {"example.org", "example.org"},
        {"ex\x1b[31mample.org:8080", "ex[31mample.org:8080"},
        {" \thost\x7f ", "host"},
        {"\x01\x02", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(WithoutControls(text), expected) << text;
}

// ---- VisibleFileName ----

TEST(VisibleFileName, NeverBeginsWithADotAndIsNeverEmpty)
{
    const struct {
        const char* codePage;
        std::string name;
        std::string expected;
    } cases[] = {
        {"UTF-8", "", "\xE6\x9C\xAA\xE5\x91\xBD\xE5\x90\x8D"},
        {"GBK", "", "\xCE\xB4\xC3\xFC\xC3\xFB"},
        {"UTF-8", ".", "\xEF\xBC\x8E"},
        {"UTF-8", "..a", "\xEF\xBC\x8E.a"},
        {"GBK", ".a", "\xA3\xAE" "a"},
        {"UTF-8", "a.b.", "a.b."},
        {"UTF-8", " ", " "},  // what GetValidFileName leaves is taken as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisibleFileName(c.name, c.codePage), c.expected) << c.codePage << " '" << c.name << "'";
}

// ---- GetUniqueFileName ----

struct UniqueNameCase {
    // Used as the gtest name suffix, under the same rules as in ValidNameCase.
    const char* name;
    // Decides whether a byte 0x5C is a backslash or the second half of a double-byte character,
    // and with it where the extension begins.
    const char* codePage;
    std::vector<std::string> files;    // exist before the call
    std::vector<std::string> folders;  // exist before the call
    // Relative to the temporary folder, as are the expected name and the two lists above.
    std::string wanted;
    std::string expected;
};
void PrintTo(const UniqueNameCase& c, std::ostream* os) { *os << c.name; }

class UniqueFileName : public ::testing::TestWithParam<UniqueNameCase> {};

TEST_P(UniqueFileName, FindsFirstFreeName)
{
    const UniqueNameCase& c = GetParam();
    TempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    // The trailing slash lets the relative names be appended as plain bytes, without fs::path
    // interpreting them.
    const std::string root = dir.Path().string() + "/";
    // Folders come before files because a case may put a file inside one, as with "x.y/name".
    for (const auto& f : c.folders)
        fs::create_directories(root + f);
    for (const auto& f : c.files)
        WriteFileBytes(root + f, "taken");
    EXPECT_EQ(GetUniqueFileName(root + c.wanted, c.codePage), root + c.expected);
}

// The number goes before the last dot of the final path part: with a.txt and a(1).txt taken the
// answer is a(2).txt, and a.b.z gives a.b(1).z. Slash, backslash and colon end the search for that
// dot, so such names get the number at their end. The bytes 81 5C after "a." are one character in
// GBK, giving "a(1)." plus those bytes, but in UTF-8 the 5C counts as a backslash and "(1)" is
// appended.
INSTANTIATE_TEST_SUITE_P(Folders, UniqueFileName,
    ::testing::Values(
        UniqueNameCase{"NothingThere", "UTF-8", {}, {}, "a.txt", "a.txt"},
        UniqueNameCase{"TwoTaken", "UTF-8", {"a.txt", "a(1).txt"}, {}, "a.txt", "a(2).txt"},
        UniqueNameCase{"OnlyNumberedTaken", "UTF-8", {"a(1).txt"}, {}, "a.txt", "a.txt"},
        UniqueNameCase{"NoExtension", "UTF-8", {"README"}, {}, "README", "README(1)"},
        UniqueNameCase{"OnlyExtension", "UTF-8", {".txt"}, {}, ".txt", "(1).txt"},
        UniqueNameCase{"DotInFolderIsNoExtension", "UTF-8", {"x.y/name"}, {"x.y"}, "x.y/name", "x.y/name(1)"},
        UniqueNameCase{"LastDotStartsExtension", "UTF-8", {"a.b.z"}, {}, "a.b.z", "a.b(1).z"},
        UniqueNameCase{"BackslashEndsExtensionSearch", "UTF-8", {"a.b\\c"}, {}, "a.b\\c", "a.b\\c(1)"},
        UniqueNameCase{"ColonEndsExtensionSearch", "UTF-8", {"a.b:c"}, {}, "a.b:c", "a.b:c(1)"},
        UniqueNameCase{"FolderOfThatNameDoesNotCount", "UTF-8", {}, {"a.txt"}, "a.txt", "a.txt"},
        UniqueNameCase{"GbkTrailBackslashIsNoSeparator", "GBK", {"a." + kGbkTrailBackslash}, {},
                       "a." + kGbkTrailBackslash, "a(1)." + kGbkTrailBackslash},
        UniqueNameCase{"Utf8SameBytesEndTheExtensionSearch", "UTF-8", {"a." + kGbkTrailBackslash}, {},
                       "a." + kGbkTrailBackslash, "a." + kGbkTrailBackslash + "(1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name counts as taken if a link stands there, even when its target is missing; a link to a
// folder is treated like a folder and leaves the name free.
TEST(UniqueFileNameLinks, DanglingLinkTakesTheNameLinkToFolderDoesNot)
{
    TempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    const fs::path& root = dir.Path();
    // The target is never created, so a check that follows the link, as fs::exists does, would
    // report a.txt as free.
    fs::create_symlink(root / "nowhere", root / "a.txt");
    fs::create_directory(root / "sub");
    fs::create_symlink(root / "sub", root / "b.txt");
    EXPECT_EQ(GetUniqueFileName((root / "a.txt").string()), (root / "a(1).txt").string());
    EXPECT_EQ(GetUniqueFileName((root / "b.txt").string()), (root / "b.txt").string());
}

// ---- GetRegexCapture ----

struct CaptureCase {
    // Used as the gtest name suffix, so letters, digits and underscores only.
    const char* name;
    std::string text;
    std::string pattern;
    std::string expected;
};
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class RegexCapture : public ::testing::TestWithParam<CaptureCase> {};

// An empty result has several causes that the caller cannot tell apart: no match, no group in the
// pattern, a group that took no part, a pattern that does not compile, or a group that matched
// nothing.
TEST_P(RegexCapture, GivesFirstGroupOfFirstMatch)
{
    const CaptureCase& c = GetParam();
    EXPECT_EQ(GetRegexCapture(c.text, c.pattern), c.expected);
}

// Captures up to the next slash or the end of the text. The negated set excludes just the slash,
// so line breaks are captured too.
const std::string kHost = "://([^/]*)/?";
// The value stops before CR, so the match needs a dollar sign that also holds in front of CR LF,
// not just in front of LF.
const std::string kVersion = "^Version:([^\r]*)$";

// The anchors treat CR, LF and CR LF as line breaks, with no line start or end between CR and LF:
// on "a\r\n" the pattern "(a\r?)$" first takes the CR, finds no line end there and falls back to
// "a". Matching ignores case, and the dot takes line breaks. The NUL case passes its length of 8
// explicitly, because a plain literal would already end at the NUL and the cut would go untested.
INSTANTIATE_TEST_SUITE_P(Patterns, RegexCapture,
    ::testing::Values(
        CaptureCase{"HostBeforeSlash", "ab://cd/ef", kHost, "cd"},
        CaptureCase{"HostAtEnd", "ab://cd", kHost, "cd"},
        CaptureCase{"NoSchemeNoHost", "abc", kHost, ""},
        CaptureCase{"FirstMatchWins", "a://x/b://y/", kHost, "x"},
        CaptureCase{"NegatedSetTakesLineBreaks", "://x\r\ny/z", kHost, "x\r\ny"},
        CaptureCase{"PatternWithoutGroup", "abc", "b", ""},
        CaptureCase{"GroupTookNoPart", "b", "(x)?b", ""},
        CaptureCase{"HeaderIgnoresCaseAndStopsAtCr", "VERSION:1.0\r\n", kVersion, "1.0"},
        CaptureCase{"HeaderOnLaterLine", "Version:x\r\nStartHTML:0000000105\r\nEndHTML:300\r\n",
                    "^StartHTML:([^\r]*)$", "0000000105"},
        CaptureCase{"CaretAfterLoneCr", "x\rVersion:0.9\r", kVersion, "0.9"},
        CaptureCase{"CaretNotInsideCrLf", "a\r\nb", "^(\n?b)", "b"},
        CaptureCase{"DollarNotInsideCrLf", "a\r\n", "(a\r?)$", "a"},
        CaptureCase{"HeaderValueMidLineIsNoHeader", "xVersion:1.0\r\n", kVersion, ""},
        CaptureCase{"DotTakesLineBreaks", "a\r\nb", "a(.+)b", "\r\n"},
        CaptureCase{"Greedy", "<b>1</b><b>2</b>", "<b>(.*)</b>", "1</b><b>2"},
        CaptureCase{"TitleInCapitals", "<HEAD><TITLE>Weekly notes</TITLE>", "<title.*>(.*)</title", "Weekly notes"},
        CaptureCase{"WhiteSpaceClassTakesLineBreaks", "<img\r\n src = 'a/p.jpg'>", "img.*\\s+src\\s*=\\s*[\"'].*/(.*)[\"']", "p.jpg"},
        CaptureCase{"TextEndsAtFirstNul", std::string("ab\0://cd", 8), kHost, ""},
        CaptureCase{"PatternThatDoesNotCompile", "abc", "(b", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The nested stars make the number of ways to split a run of letters a explode, so the search
// gives up instead of running on.
TEST(RegexCaptureLimits, SearchTooComplexGivesEmptyText)
{
    const std::string pattern = "((a*)*b)";
    // Shows that the pattern itself is valid and finds "b" behind the "c". The empty result for
    // the long text below therefore comes from the abandoned search, not from a missing match.
    EXPECT_EQ(GetRegexCapture("cb", pattern), "b");
    EXPECT_EQ(GetRegexCapture(std::string(4000, 'a') + "cb", pattern), "");
}

// ---- CreateUniqueFile ----

class UniqueFileCreation : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to an invalid
    // folder.
    void SetUp() override { ASSERT_TRUE(dir_.IsValid()); }
    const fs::path& Root() const { return dir_.Path(); }
    TempFolder dir_;
};

TEST_F(UniqueFileCreation, TakenNamesAreSkippedAndKept)
{
    WriteFileBytes(Root() / "a.txt", "old");
    fs::create_directory(Root() / "a(1).txt");  // a folder takes the name for creation too
    // The target does not exist. Opening through the link would create outside.txt, which the last
    // check rules out.
    fs::create_symlink(Root() / "outside.txt", Root() / "a(2).txt");
    WriteFileBytes(Root() / "victim", "keep");
    // This link leads to an existing file, so a creation that followed it would overwrite the
    // content "keep".
    fs::create_symlink(Root() / "victim", Root() / "a(3).txt");

    // The plain name and the numbers 1 to 3 are taken by a file, a folder and two links, so 4 is
    // the first number left.
    platform::ExclusiveFile file = CreateUniqueFile((Root() / "a.txt").string());
    file.Write("new");
    file.Close();

    // Path() is asked after Close(), so the name has to outlive the open file.
    EXPECT_EQ(file.Path(), (Root() / "a(4).txt").string());
    EXPECT_EQ(ReadFileBytes(Root() / "a(4).txt"), "new");
    EXPECT_EQ(ReadFileBytes(Root() / "a.txt"), "old");
    EXPECT_EQ(ReadFileBytes(Root() / "victim"), "keep");
    EXPECT_FALSE(fs::exists(Root() / "outside.txt"));
}

// A free name is only a snapshot. This plays the case where another program takes the name between
// the question and the creation, so CreateUniqueFile must claim the name itself and move on when
// that fails.
TEST_F(UniqueFileCreation, NameTakenAfterTheTestIsNotOverwritten)
{
    const std::string wanted = (Root() / "a.txt").string();
    // Makes sure the name really was reported free; otherwise the test would show nothing about
    // the gap.
    ASSERT_EQ(GetUniqueFileName(wanted), wanted);
    WriteFileBytes(wanted, "written by someone else meanwhile");

    platform::ExclusiveFile file = CreateUniqueFile(wanted);
    file.Close();
    EXPECT_EQ(file.Path(), (Root() / "a(1).txt").string());
    EXPECT_EQ(ReadFileBytes(wanted), "written by someone else meanwhile");
}

// The threads all ask for the same name, so they compete for each number. Two writers sharing a
// file would show up as a repeated path or as the wrong content.
TEST_F(UniqueFileCreation, ConcurrentWritersNeverShareAFile)
{
    constexpr int kThreads = 4;
    constexpr int kFilesEach = 40;
    const std::string wanted = (Root() / "same.txt").string();
    // One inner vector per thread, made before the threads start. Each thread appends to its own
    // and the outer vector is never resized, so no lock is needed.
    std::vector<std::vector<std::string>> paths(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index t is captured by value because the loop goes on changing it. The rest is
        // captured by reference and stays alive until the threads are joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFilesEach; ++i) {
                platform::ExclusiveFile file = CreateUniqueFile(wanted);
                file.Write(std::to_string(t) + ":" + std::to_string(i));
                file.Close();
                paths[t].push_back(file.Path());
            }
        });
    }
    // Must come before the checks, which read the vectors the threads fill.
    for (auto& th : threads)
        th.join();

    std::set<std::string> distinct;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kFilesEach; ++i) {
            distinct.insert(paths[t][i]);
            EXPECT_EQ(ReadFileBytes(paths[t][i]), std::to_string(t) + ":" + std::to_string(i));
        }
    // 4 threads with 40 files each must give 160 different paths.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kFilesEach));
}

// Linux file systems commonly allow 255 bytes in a name, so 251 bytes fit before ".txt" and 248
// before "(1).txt". Cuts fall between characters: three-byte characters stop at 249, since 252 + 4
// would be 256, and two-byte ones at 250. With the number they keep 246 and 248.
TEST_F(UniqueFileCreation, LongNamesAreCutToWhatTheFileSystemTakesKeepingExtensionAndNumber)
{
    struct Case {
        const char* name;
        const char* codePage;
        std::string base;  // what the name holds before ".txt"
        std::size_t kept;  // bytes of base in the first file's name
        std::size_t keptNumbered;  // ... and in the second's, which gets "(1)"
    };
    const Case cases[] = {
        {"Ascii", "UTF-8", std::string(300, 'a'), 251, 248},
        {"Utf8ThreeByteCharacters", "UTF-8", Repeat("\xE4\xB8\xAD", 100), 249, 246},
        {"GbkDoubleByteCharacters", "GBK", Repeat(kGbkChinese, 150), 250, 248},
        {"FitsExactly", "UTF-8", std::string(251, 'b'), 251, 248},
    };
    for (const Case& c : cases) {
        // Each case has its own folder, so its second file is always number 1 whatever the other
        // cases create.
        const fs::path folder = Root() / c.name;
        fs::create_directory(folder);
        const std::string wanted = (folder / (c.base + ".txt")).string();
        platform::ExclusiveFile first = CreateUniqueFile(wanted, 0666, c.codePage);
        // The first file is still open here; its name already counts as taken.
        platform::ExclusiveFile second = CreateUniqueFile(wanted, 0666, c.codePage);
        first.Close();
        second.Close();
        EXPECT_EQ(first.Path(), (folder / (c.base.substr(0, c.kept) + ".txt")).string()) << c.name;
        EXPECT_EQ(second.Path(), (folder / (c.base.substr(0, c.keptNumbered) + "(1).txt")).string()) << c.name;
    }
}

TEST_F(UniqueFileCreation, MissingFolderRaisesWithFullPath)
{
    // The folder "gone" is never created, so no number could help, and the call has to fail
    // instead of trying further names.
    const std::string wanted = (Root() / "gone" / "a.txt").string();
    try {
        CreateUniqueFile(wanted);
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        // The message carries the full path as requested, without a number.
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + wanted);
    }
}

}  // namespace
