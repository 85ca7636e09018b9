/*
 * Runs SaveDrop on made-up clipboard data and checks what it leaves in a scratch target folder,
 * which paths it reports and which message boxes it shows. The fixture's Save collects the paths
 * reported as written and those refused, while FolderNames and Saved look at the disk itself, so
 * reports and files are checked apart. Tables of cases cover which steps run, how text is broken
 * into lines and named, and where a cancel takes hold; single tests cover links, code pages,
 * failures and copies. Code page and umask belong to the whole process, so a test that changes one
 * puts it back before it checks the result.
 */
#include "app/saving/DropSaver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <set>

#include "app/saving/CopyControl.h"
#include "platform/winapi/ShellDrop.h"
#include "platform/winapi/CodePage.h"
#include "platform/posix/Exception.h"
#include "support/FakeDataObject.h"
#include "support/FileSizeLimit.h"
#include "support/MessageBoxRecorder.h"
#include "support/ScratchImage.h"
#include "support/SaveFolders.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string kHtmlWithTitle =
    "Version:1.0\r\nStartHTML:0000000097\r\nEndHTML:0000000160\r\n"
    "StartFragment:0000000139\r\nEndFragment:0000000146\r\n"
    "<html><head><title>Page</title></head><body>Hi there</body></html>";

// Writes each UTF-16 unit low byte first, as the clipboard holds it, and ends with a two-byte NUL:
// U+4E2D becomes 2D 4E. A character outside the basic plane goes through as its two surrogates.
std::string Utf16Block(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes + std::string(2, '\0');
}

class DropSaverTest : public SaveFolders {
protected:
    // The defaults describe a plain text target: type 0 saves text, type 1 HTML. The letters in
    // info matter when files are dropped too, as the table for DropSaverSteps shows.
    TargetItem Item(int type = 0, std::string info = "") const { return {"t", Target().string(), type, info}; }

    // The lists filled here are not cleared between calls, so a test that saves several times
    // looks at written_.back() or at the sum of all its drops.
    bool Save(FakeDataObject& data, TMDropTypes types, const TargetItem& target)
    {
        return SaveDrop(
            &data, types, modd_, target, [this](const std::string& path) { written_.push_back(path); },
            [this](const std::string& path, const std::string& reason) {
                // Holds for every test of the fixture: a path that is refused must come with a
                // reason.
                EXPECT_FALSE(reason.empty()) << path;
                notSaved_.push_back(path);
                reasons_.push_back(reason);
            });
    }

    // A set, because a directory is listed in no fixed order. It holds the top level alone, and
    // folders count as names too.
    std::set<std::string> FolderNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Target()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The name may lead into a folder, as in "photos(1)/a.jpg". The bytes are compared unchanged,
    // so line ends count.
    std::string Saved(const std::string& name) const { return ReadFileBytes(Target() / name); }

    TMOleDragDrop modd_{nullptr};
    MessageBoxRecorder boxes_;
    std::vector<std::string> written_;
    std::vector<std::string> notSaved_;
    std::vector<std::string> reasons_;
};

// ---- which steps run ----

enum Offer : unsigned { kText = 1, kUrl = 2, kHtml = 4, kFiles = 8, kBitmap = 16 };

// offers is a sum of Offer bits. files is the exact content of the target folder afterwards, so a
// file too many fails the case just as a missing one does; saved is the answer expected from
// SaveDrop.
struct StepsCase {
    const char* name;
    unsigned offers;
    int type;
    const char* info;
    std::set<std::string> files;
    bool saved;
};
void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

class DropSaverSteps : public DropSaverTest, public ::testing::WithParamInterface<StepsCase> {};

TEST_P(DropSaverSteps, WritesTheFilesOfTheStepsThatRun)
{
    const StepsCase& c = GetParam();
    // Written for every case but offered only with kFiles. It lies in the source folder, so it
    // can't turn up in the target unless the copy step ran.
    WriteFileBytes(Sources() / "pic.png", "PNG bytes");
    FakeDataObject data;
    TMDropTypes types;
    if (c.offers & kText) {
        data.Add(CF_TEXT, "first line\r\nsecond");
        types << dtText;
    }
    if (c.offers & kUrl) {
        data.Add(CF_URL, "http://example.com/page");
        types << dtURL;
    }
    if (c.offers & kHtml) {
        data.Add(CF_HTML, kHtmlWithTitle);
        types << dtHTML;
    }
    if (c.offers & kFiles) {
        data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "pic.png").string()}));
        types << dtFiles;
    }
    if (c.offers & kBitmap) {
        // No step handles a bitmap, so the data needs no valid form; offered alone, it leaves the
        // folder empty and the drop counts as not saved.
        data.Add(CF_DIB, "not looked at");
        types << dtBitmap;
    }

    EXPECT_EQ(Save(data, types, Item(c.type, c.info)), c.saved);
    EXPECT_EQ(FolderNames(), c.files);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// Without files, links are saved whatever the info says, text on type 0 and HTML on type 1. With
// files, a link also needs a "U" in the info and text or HTML a "T", in capitals and at any place.
// So files, link and text on type 0 with "T" leave "first line.txt" and "pic.png" but no link.
// Type 5 takes neither text nor HTML, even with "TU".
INSTANTIATE_TEST_SUITE_P(Drops, DropSaverSteps,
    ::testing::Values(
        StepsCase{"TextOnTextTarget", kText, 0, "", {"first line.txt"}, true},
        StepsCase{"LinkAndText", kUrl | kText, 0, "", {"example.com.url", "first line.txt"}, true},
        StepsCase{"LinkTextHtmlOnHtmlTarget", kUrl | kText | kHtml, 1, "", {"example.com.url", "Page.htm"}, true},
        StepsCase{"HtmlOnTextTargetSavesText", kText | kHtml, 0, "", {"first line.txt"}, true},
        StepsCase{"TextOnHtmlTargetSavesNothing", kText, 1, "", {}, false},
        StepsCase{"PictureInfoEmpty", kFiles | kUrl | kText, 0, "", {"pic.png"}, true},
        StepsCase{"PictureInfoU", kFiles | kUrl | kText, 0, "U", {"example.com.url", "pic.png"}, true},
        StepsCase{"PictureInfoTU", kFiles | kUrl | kText, 0, "TU", {"example.com.url", "first line.txt", "pic.png"}, true},
        StepsCase{"PictureInfoT", kFiles | kUrl | kText, 0, "T", {"first line.txt", "pic.png"}, true},
        StepsCase{"PictureHtmlTargetInfoT", kFiles | kUrl | kHtml, 1, "xTx", {"Page.htm", "pic.png"}, true},
        StepsCase{"LowerCaseLettersDoNotCount", kFiles | kUrl | kText, 0, "tu", {"pic.png"}, true},
        StepsCase{"TypeFiveSavesLinksAndFiles", kUrl | kText | kHtml | kFiles, 5, "TU", {"example.com.url", "pic.png"}, true},
        StepsCase{"BitmapOnlySavesNothing", kBitmap, 0, "TU", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what the files hold and are named ----

struct TextCase {
    // file is the one name the target folder may hold afterwards, and bytes is its whole content.
    const char* name;
    std::string text;
    std::string file;
    std::string bytes;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class DropSaverText : public DropSaverTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DropSaverText, BreaksLinesAndNamesAfterFirstLine)
{
    FakeDataObject data;
    data.Add(CF_TEXT, GetParam().text);
    ASSERT_TRUE(Save(data, {dtText}, Item()));
    EXPECT_EQ(FolderNames(), std::set<std::string>{GetParam().file});
    EXPECT_EQ(Saved(GetParam().file), GetParam().bytes);
}

// CR LF, a lone CR and a lone LF each count as one break, and every line is written with CR LF. A
// break at the end closes the last line without opening another: "one\n\n\nfour\n\n" has the lines
// "one", "", "", "four" and "", hence five CR LF pairs. In the look-alike case only the name
// changes; the contents keep "a/b:c?".
INSTANTIATE_TEST_SUITE_P(Texts, DropSaverText,
    ::testing::Values(
        TextCase{"CrLf", "one\r\ntwo", "one.txt", "one\r\ntwo\r\n"},
        TextCase{"LoneCrAndLf", "one\rtwo\nthree", "one.txt", "one\r\ntwo\r\nthree\r\n"},
        TextCase{"LfThenCrIsTwoBreaks", "one\n\rtwo", "one.txt", "one\r\n\r\ntwo\r\n"},
        TextCase{"FinalBreakAddsNoLine", "one\r\n", "one.txt", "one\r\n"},
        TextCase{"BlankLinesStay", "one\n\n\nfour\n\n", "one.txt", "one\r\n\r\n\r\nfour\r\n\r\n"},
        TextCase{"EndsAtNul", std::string("one\0two", 7), "one.txt", "one\r\n"},
        TextCase{"FirstLineEmpty", "\r\nsecond", ".txt", "\r\nsecond\r\n"},
        TextCase{"NameGetsLookAlikes", "a/b:c?\r\n", "a\xC3\xB7" "b\xEF\xBC\x9A" "c\xEF\xBC\x9F.txt", "a/b:c?\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropSaverTest, LinkFileHoldsTwoLinesAndIsNamedAfterTheHost)
{
    const std::pair<std::string, std::string> links[] = {
        {"ab://cd/ef", "cd.url"},
        {"http://host", "host.url"},   // no "/" after the host
        {"abc", ".url"},               // no "://"
        {"file:///x", "(1).url"},      // "/" right after "://"
        // Controls in the host would print as terminal commands or break the name.
        {"http://\x1b[31mred\x1b[0m.example/p", "[31mred[0m.example.url"},
        {"http://a\x07" "b\x01" "c\x7f" "\td/", "abc d.url"},
    };
    for (const auto& [link, file] : links) {
        FakeDataObject data;
        data.Add(CF_URL, link);
        ASSERT_TRUE(Save(data, {dtURL}, Item()));
        // Cleaning is for the name alone: the URL line keeps the link with its control characters.
        EXPECT_EQ(Saved(file), "[InternetShortcut]\r\nURL=" + link + "\r\n") << link;
        EXPECT_EQ(written_.back(), (Target() / file).string());
    }
    // As many files as links: no drop overwrote the file of an earlier one.
    EXPECT_EQ(FolderNames().size(), std::size(links));
}

TEST_F(DropSaverTest, LinkIsCutAtItsFirstLineBreakSoTheShortcutKeepsTwoLines)
{
    // A shortcut is a list of key=value lines, so text behind a break in the link would become
    // further keys, such as IconFile. CR LF, LF and CR each have to end the link.
    const std::pair<std::string, std::string> links[] = {
        {"http://a.example/x\r\nIconFile=\\\\evil.example\\share\\i.ico", "http://a.example/x"},
        {"http://b.example/y\nIconIndex=1", "http://b.example/y"},
        {"http://c.example/z\rHotKey=1", "http://c.example/z"},
    };
    for (const auto& [link, kept] : links) {
        FakeDataObject data;
        data.Add(CF_URL, link);
        ASSERT_TRUE(Save(data, {dtURL}, Item()));
        EXPECT_EQ(ReadFileBytes(written_.back()), "[InternetShortcut]\r\nURL=" + kept + "\r\n") << link;
    }
}

TEST_F(DropSaverTest, UnicodeOnlyTextIsSavedInTheSystemCodePage)
{
    const platform::CodePage previous = platform::SystemCodePage();
    for (const char* cp : {"UTF-8", "GBK"}) {
        platform::SetSystemCodePage(cp);
        FakeDataObject data;
        // Only the Unicode format is offered, so the saved bytes can come from nothing but a
        // conversion to the system code page.
        data.Add(CF_UNICODETEXT, Utf16Block(u"\u4E2D\u6587\r\nx"));
        bool saved = Save(data, {dtUnicodeText}, Item());
        // Restored before the ASSERT, which would otherwise leave the other code page set for
        // later tests.
        platform::SetSystemCodePage(previous);
        ASSERT_TRUE(saved) << cp;
    }
    EXPECT_EQ(Saved("\xE4\xB8\xAD\xE6\x96\x87.txt"), "\xE4\xB8\xAD\xE6\x96\x87\r\nx\r\n");
    // Under GBK the name is converted as well as the contents, so the two rounds leave two files
    // with different names in one folder.
    EXPECT_EQ(Saved("\xD6\xD0\xCE\xC4.txt"), "\xD6\xD0\xCE\xC4\r\nx\r\n");
}

TEST_F(DropSaverTest, TrailingSeparatorLosesOnlyOne)
{
    // One "/" is taken off the end and one is put before the name, so "x" and "x/" both give
    // "x/a.txt", while "x//" keeps one and gives "x//a.txt". All three paths lead to the same
    // folder, which is why the number in the name rises from entry to entry.
    const std::pair<std::string, std::string> paths[] = {
        {Target().string() + "/", Target().string() + "/a.txt"},
        {Target().string(), Target().string() + "/a(1).txt"},
        {Target().string() + "//", Target().string() + "//a(2).txt"},
    };
    for (const auto& [path, expected] : paths) {
        FakeDataObject data;
        data.Add(CF_TEXT, "a");
        ASSERT_TRUE(Save(data, {dtText}, {"t", path, 0, ""}));
        EXPECT_EQ(written_.back(), expected);
    }
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"a.txt", "a(1).txt", "a(2).txt"}));
}

// ---- failures ----

TEST_F(DropSaverTest, EmptyTextFailsTheDropAfterTheLinkAndBeforeTheFiles)
{
    WriteFileBytes(Sources() / "pic.png", "x");
    FakeDataObject data;
    // Text is added before the link, yet the link is the file that stays: the steps have their own
    // order, link, text, files, whatever order the formats come in.
    data.Add(CF_TEXT, "");
    data.Add(CF_URL, "http://example.com/");
    data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "pic.png").string()}));
    // "TU" lets link and text run beside the files; without the "T" the empty text would not be
    // looked at and nothing would throw.
    EXPECT_THROW(Save(data, {dtText, dtURL, dtFiles}, Item(0, "TU")), platform::Exception);
    // A failed drop is not undone: the link written before the failure stays.
    EXPECT_EQ(FolderNames(), std::set<std::string>{"example.com.url"});
}

TEST_F(DropSaverTest, FolderThatCannotTakeFilesFailsTheDrop)
{
    FakeDataObject data;
    data.Add(CF_TEXT, "a");
    const std::string gone = (dir_.Path() / "gone").string();
    try {
        Save(data, {dtText}, {"t", gone, 0, ""});
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        // The message names the full path that was tried, not just the folder.
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + gone + "/a.txt");
    }
    EXPECT_THROW(Save(data, {dtText}, {"t", "", 0, ""}), platform::Exception);
    // A path is reported only once its file exists, so a failed creation leaves the list empty.
    EXPECT_TRUE(written_.empty());
}

// ---- copies ----

TEST_F(DropSaverTest, CopiesKeepBytesAndTimeAndNeverOverwrite)
{
    fs::create_directories(Sources() / "one");
    fs::create_directories(Sources() / "two");
    // The length is given because the data starts with a NUL, at which the literal would otherwise
    // end.
    const std::string binary("\0\x01\xFF\r\n end", 9);
    WriteFileBytes(Sources() / "one" / "a.txt", binary);
    WriteFileBytes(Sources() / "two" / "a.txt", "second");
    WriteFileBytes(Target() / "b.txt", "already there");
    // Fifty hours back, so that a copy stamped with the current time can't pass the check on the
    // time by chance.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(Sources() / "one" / "a.txt", old);

    FakeDataObject data;
    // The last entry already lies in the target folder, so source and wanted name are the same
    // file; it must be copied to "b(1).txt" and not be written over itself.
    data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "one" / "a.txt").string(), (Sources() / "two" / "a.txt").string(),
                                                 (Sources() / "missing.txt").string(), (Target() / "b.txt").string()}));
    // A missing source does not fail the drop as long as another file was saved; it is named in
    // notSaved_ instead.
    ASSERT_TRUE(Save(data, {dtFiles}, Item()));

    EXPECT_EQ(FolderNames(), (std::set<std::string>{"a.txt", "a(1).txt", "b.txt", "b(1).txt"}));
    EXPECT_EQ(notSaved_, std::vector<std::string>{(Sources() / "missing.txt").string()});
    EXPECT_EQ(Saved("a.txt"), binary);
    EXPECT_EQ(Saved("a(1).txt"), "second");
    EXPECT_EQ(Saved("b.txt"), "already there");
    EXPECT_EQ(Saved("b(1).txt"), "already there");
    EXPECT_EQ(fs::last_write_time(Target() / "a.txt"), old);
    EXPECT_EQ(written_.size(), 3u);
}

TEST_F(DropSaverTest, DropWithoutAnyFileWrittenIsNoSuccessAndNamesEveryFile)
{
    FakeDataObject empty;
    empty.Add(CF_HDROP, platform::DropFilesBytes({}));
    EXPECT_FALSE(Save(empty, {dtFiles}, Item()));

    WriteFileBytes(Sources() / "a.txt", "x");
    const std::vector<std::string> files{(Sources() / "a.txt").string(), (Sources() / "vanished.txt").string()};
    FakeDataObject data;
    data.Add(CF_HDROP, platform::DropFilesBytes(files));
    // Unlike the text step, which throws when the folder is gone, the copy step refuses file by
    // file and answers false. The source that exists is therefore named along with the one that
    // doesn't.
    EXPECT_FALSE(Save(data, {dtFiles}, {"t", (dir_.Path() / "gone").string(), 0, ""}));
    EXPECT_TRUE(written_.empty());
    EXPECT_EQ(notSaved_, files);
}

TEST_F(DropSaverTest, SpecialFilesDroppedAreNamedNotSaved)
{
    // Opening a pipe to read waits until someone opens it to write, so a copy that opened it
    // without looking at its type first could hang here. /dev/null would read as an empty file,
    // which must not be saved either.
    ASSERT_EQ(::mkfifo((Sources() / "pipe").c_str(), 0600), 0);
    FakeDataObject data;
    data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "pipe").string(), "/dev/null"}));
    EXPECT_FALSE(Save(data, {dtFiles}, Item()));
    EXPECT_EQ(notSaved_, (std::vector<std::string>{(Sources() / "pipe").string(), "/dev/null"}));
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(DropSaverTest, CopiesKeepPermissionBitsLessTheUmask)
{
    struct Case {
        const char* name;
        mode_t source, umask, copy;
    };
    // The copy's mode is the source's with the umask's bits taken away: 0664 less 022 gives 0644,
    // and 0755 less 077 gives 0700. The read-only case shows that a copy can be filled though its
    // final mode forbids writing.
    const Case cases[] = {
        {"private", 0600, 022, 0600},
        {"script", 0755, 022, 0755},
        {"readonly", 0444, 022, 0444},
        {"groupwrite", 0664, 022, 0644},
        {"strictumask", 0755, 077, 0700},
    };
    for (const Case& c : cases) {
        WriteFileBytes(Sources() / c.name, "x");
        // Set by chmod, which ignores the umask, so the source has exactly the mode in the table.
        ASSERT_EQ(::chmod((Sources() / c.name).c_str(), c.source), 0);
        FakeDataObject data;
        data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / c.name).string()}));
        // Changed around Save alone and put back before the ASSERT, since every file the process
        // creates is subject to it.
        const mode_t previous = ::umask(c.umask);
        const bool saved = Save(data, {dtFiles}, Item());
        ::umask(previous);
        ASSERT_TRUE(saved) << c.name;
        struct stat st;
        ASSERT_EQ(::stat((Target() / c.name).c_str(), &st), 0);
        // The mask drops the file type and keeps the permission bits along with set-user-ID,
        // set-group-ID and sticky.
        EXPECT_EQ(st.st_mode & 07777, c.copy) << c.name;
    }
}

TEST_F(DropSaverTest, NamesAreTheFileSystemsBytesInEveryCodePage)
{
    // Linux file names are bytes without an encoding. No entry may be converted on its way through
    // the drop, not even the one that is invalid in UTF-8.
    const std::string names[] = {
        "\xE6\x8A\xA5\xE5\x91\x8A \xC3\xA9.txt",  // UTF-8
        "\xB1\xA8\xB8\xE6.txt",                       // GBK bytes
        "bad\xFF\xFE\x80name.txt",                     // not valid UTF-8
    };
    const platform::CodePage previous = platform::SystemCodePage();
    for (const char* cp : {"UTF-8", "GBK"}) {
        platform::SetSystemCodePage(cp);
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            // Each file holds its own name, so a copy that ended up under another file's name
            // would show.
            WriteFileBytes(Sources() / name, name);
            paths.push_back((Sources() / name).string());
        }
        // A folder for each code page; in a shared one the second round would find the names taken
        // and get "(1)" added.
        fs::create_directories(Target() / cp);
        FakeDataObject data;
        data.Add(CF_HDROP, platform::DropFilesBytes(paths));
        const bool saved = Save(data, {dtFiles}, {"t", (Target() / cp).string(), 0, ""});
        platform::SetSystemCodePage(previous);
        EXPECT_TRUE(saved) << cp;
        for (const std::string& name : names)
            EXPECT_EQ(ReadFileBytes(Target() / cp / name), name) << cp;
    }
    EXPECT_TRUE(notSaved_.empty());
}

TEST_F(DropSaverTest, PathsLongerThanTheOldLimitAreCopied)
{
    // 300 bytes deep and 4000 bytes deep: folders of 200-byte names.
    for (std::size_t length : {300u, 4000u}) {
        fs::path folder = Sources() / std::to_string(length);
        // Stops as soon as another 200-byte level would leave no room, so the file name that fills
        // the rest has at most 200 bytes, below the 255 Linux allows for one name.
        while (folder.string().size() + 1 + 200 < length)
            folder /= std::string(200, 'd');
        fs::create_directories(folder);
        const std::string name(length - folder.string().size() - 1, 'f');
        WriteFileBytes(folder / name, "deep");
        ASSERT_EQ((folder / name).string().size(), length);

        FakeDataObject data;
        data.Add(CF_HDROP, platform::DropFilesBytes({(folder / name).string()}));
        ASSERT_TRUE(Save(data, {dtFiles}, Item())) << length << ": " << ::testing::PrintToString(reasons_);
        EXPECT_EQ(Saved(name), "deep") << length;
    }
}

TEST_F(DropSaverTest, PathTooLongForLinuxIsNamedNotSavedAndNoFileAtItsPrefixIsCopied)
{
    fs::path folder = Sources() / "long";
    while (folder.string().size() + 1 + 255 < 4095)  // until a name of at most 255 bytes ends it at 4095
        folder /= std::string(200, 'd');
    fs::create_directories(folder);
    // Linux takes paths of up to 4096 bytes including the final NUL, so 4095 is the longest that
    // can be opened.
    const std::string prefix = (folder / std::string(4095 - folder.string().size() - 1, 'p')).string();
    ASSERT_EQ(prefix.size(), 4095u);
    // A file really exists at the first 4095 bytes of the dropped path. Code that cut the path to
    // fit would copy this one without an error.
    WriteFileBytes(prefix, "another file");
    const std::string tooLong = prefix + std::string(1000, 'q');

    FakeDataObject data;
    data.Add(CF_HDROP, platform::DropFilesBytes({tooLong}));
    EXPECT_FALSE(Save(data, {dtFiles}, Item()));
    EXPECT_EQ(notSaved_, std::vector<std::string>{tooLong});
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(DropSaverTest, FolderIsCopiedWholeUnderAFreeName)
{
    fs::create_directories(Sources() / "photos" / "inner");
    WriteFileBytes(Sources() / "photos" / "a.jpg", "a");
    // The name is taken already: the dropped folder must not be merged into this one but go to
    // "photos(1)".
    fs::create_directories(Target() / "photos");
    FakeDataObject data;
    // With the "/" at the end, the part after the last separator is empty; the name has to come
    // from the part before it.
    data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "photos").string() + "/"}));
    ASSERT_TRUE(Save(data, {dtFiles}, Item()));
    // A folder is reported as one path, not file by file.
    EXPECT_EQ(written_, std::vector<std::string>{(Target() / "photos(1)").string()});
    EXPECT_EQ(Saved("photos(1)/a.jpg"), "a");
    EXPECT_TRUE(fs::is_directory(Target() / "photos(1)" / "inner"));
}

TEST_F(DropSaverTest, CopyBrokenOffPartWayLeavesNothing)
{
    WriteFileBytes(Sources() / "big.bin", std::string(1 << 20, 'x'));
    WriteFileBytes(Sources() / "small.bin", "fits");
    FakeDataObject data;
    data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "big.bin").string(), (Sources() / "small.bin").string()}));

    bool saved = false;
    {
        // Set after the sources are written, as they would hit the limit too, and lifted at the
        // end of the block. The 1 MiB file breaks off at 64 KiB, the small one fits.
        const FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.Applied());
        saved = Save(data, {dtFiles}, Item());
    }

    EXPECT_TRUE(saved);
    // The half-written big.bin is removed, and its failure does not keep the next file from being
    // copied.
    EXPECT_EQ(FolderNames(), std::set<std::string>{"small.bin"});
    EXPECT_EQ(notSaved_, std::vector<std::string>{(Sources() / "big.bin").string()});
}

TEST_F(DropSaverTest, HtmlFailureIsShownAndFilesAreStillCopied)
{
    WriteFileBytes(Sources() / "pic.png", "x");
    FakeDataObject data;
    // The header lacks the fragment offsets. The missing number is read as an empty text, which is
    // where the '' in the expected message comes from.
    data.Add(CF_HTML, "Version:1.0\r\nStartHTML:10\r\nEndHTML:20\r\n");
    data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "pic.png").string()}));
    // Type 1 and "T" make the HTML step run beside the files. Its failure is shown in a box and
    // the drop goes on, whereas a failed text step ends it with an exception.
    EXPECT_TRUE(Save(data, {dtHTML, dtFiles}, Item(1, "T")));
    EXPECT_EQ(FolderNames(), std::set<std::string>{"pic.png"});
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "'' is not a valid integer value");
}


// ---- cancel ----
// Cancelled from its nth question on: the steps ask before each step, then every few megabytes.
class CancelFromAsk final : public CopyControl {
public:
    explicit CancelFromAsk(int n) : n_(n) {}
    // Counts from 1, so n = 1 cancels at the first question, and the answer stays yes from the nth
    // on. The counter is mutable because the interface asks through a const method.
    bool Cancelled() const override { return ++asked_ >= n_; }
    void Copied(std::uint64_t) override {}
    void FileEnded() override {}

private:
    int n_;
    mutable int asked_ = 0;
};

// files lists what must remain: whole files of the steps that ended before the cancel, and nothing
// of the one it broke off.
struct CancelCase {
    const char* name;
    unsigned offers;
    int type;
    int cancelFromAsk;
    std::set<std::string> files;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class DropSaverCancel : public DropSaverTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DropSaverCancel, StopsAtTheNextQuestionAndLeavesNoPartialFile)
{
    const CancelCase& c = GetParam();
    // Long enough that the text and the document are asked about while they are written.
    std::string lines;
    // Grows to at least 12 MiB, well beyond the few megabytes between two questions, so that a
    // cancel can fall inside a single step.
    for (int i = 0; lines.size() < (std::size_t{12} << 20); ++i)
        lines += "line " + std::to_string(i) + "\n";
    const std::string html = "<html><head><title>Page</title></head><body>" + lines + "</body></html>";
    char header[200];
    std::snprintf(header, sizeof header,
                  "Version:1.0\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n",
                  std::size_t{0}, std::size_t{0}, std::size_t{0}, std::size_t{0});
    // The first header is printed with zeros only to be measured; the second has the same length
    // because every number takes ten digits.
    const std::size_t start = std::strlen(header);
    std::snprintf(header, sizeof header,
                  "Version:1.0\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n",
                  start, start + html.size(), start, start + html.size());
    WriteFileBytes(Sources() / "pic.png", "PNG bytes");
    FakeDataObject data;
    TMDropTypes types;
    if (c.offers & kUrl) {
        data.Add(CF_URL, "http://example.com/page");
        types << dtURL;
    }
    if (c.offers & kText) {
        data.Add(CF_TEXT, lines);
        types << dtText;
    }
    if (c.offers & kHtml) {
        data.Add(CF_HTML, header + html);
        types << dtHTML;
    }
    if (c.offers & kFiles) {
        data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "pic.png").string()}));
        types << dtFiles;
    }
    CancelFromAsk control(c.cancelFromAsk);
    // Puts the control in force for as long as this object lives. It is declared after control and
    // so ends before it.
    const ScopedCopyControl watched(control);

    EXPECT_THROW(Save(data, types, Item(c.type, "TU")), SaveCancelled);
    EXPECT_EQ(FolderNames(), c.files);
}

// Each step asks before it starts, also when the drop has nothing for it, in the order link, text,
// HTML, files. So question 4 comes before the files in a drop of link and files, while for HTML
// alone questions 1 to 3 come before the steps and 4 falls inside the document. Adding a question
// anywhere shifts these numbers.
INSTANTIATE_TEST_SUITE_P(Steps, DropSaverCancel,
    ::testing::Values(
        CancelCase{"BeforeTheLink", kUrl | kText | kFiles, 0, 1, {}},
        CancelCase{"AfterTheLink", kUrl | kText | kFiles, 0, 2, {"example.com.url"}},
        CancelCase{"WhileTheTextIsWritten", kText, 0, 3, {}},
        CancelCase{"WhileTheDocumentIsWritten", kHtml, 1, 4, {}},
        CancelCase{"BeforeTheFiles", kUrl | kFiles, 0, 4, {"example.com.url"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A folder dropped onto a stick: where the stick's file system loses a renamed folder's
// contents, the folder is copied in place and a note says so; elsewhere nothing is said.
struct StickDropCase {
    // noted tells whether the file system is one where the folder is copied in place, and so
    // whether a box must appear.
    const char* name;
    ScratchImage::Kind kind;
    bool noted;
};

class DropSaverOntoStick : public DropSaverTest, public ::testing::WithParamInterface<StickDropCase> {};

TEST_P(DropSaverOntoStick, AFolderCopiedInPlaceIsNoted)
{
    ScratchImage stick(GetParam().kind);
    if (!stick.Mounted())
        GTEST_SKIP() << stick.WhyNot();
    fs::create_directories(Sources() / "photos");
    WriteFileBytes(Sources() / "photos" / "a.jpg", "jpeg");
    FakeDataObject data;
    data.Add(CF_HDROP, platform::DropFilesBytes({(Sources() / "photos").string()}));
    ASSERT_TRUE(Save(data, {dtFiles}, {"t", stick.Root().string(), 0, ""}));

    EXPECT_EQ(written_, std::vector<std::string>{(stick.Root() / "photos").string()});
    EXPECT_EQ(ReadFileBytes(stick.Root() / "photos" / "a.jpg"), "jpeg");
    // The copy itself has been checked above for both kinds; without a note, the absence of any
    // box is all that is left to check.
    if (!GetParam().noted) {
        EXPECT_TRUE(boxes_.Boxes().empty());
        return;
    }
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    const RecordedBox& box = boxes_.Boxes()[0];
    // Boxes carry text in the system code page, so the UTF-8 literals and the path are converted
    // before they are compared.
    EXPECT_EQ(box.caption, platform::Ansi("提示"));
    EXPECT_EQ(box.type, MB_OK | MB_ICONINFORMATION);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the folder's path and a line break.
    EXPECT_EQ(box.text.rfind(platform::Utf8ToAnsi((stick.Root() / "photos").string()) + "\n", 0), 0u) << box.text;
    EXPECT_NE(box.text.find(platform::Ansi("直接在它的名称下复制")), std::string::npos) << box.text;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, DropSaverOntoStick,
                         ::testing::Values(StickDropCase{"NtfsFuse", ScratchImage::Kind::NtfsFuse, false},
                                           StickDropCase{"FatFuse", ScratchImage::Kind::FatFuse, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
