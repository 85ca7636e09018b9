// Runs the built program's "drop" command in temporary folders.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <signal.h>
#include <unistd.h>

#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "support/BasketRun.h"
#include "support/SaveFolders.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Result = BasketRunResult;

// Puts "drop" ahead of args, since the subcommand has to come first on the command line, and hands
// the run to RunBasket. input becomes the program's standard input and cwd the folder against
// which relative arguments are resolved; a test that needs neither leaves both empty.
Result RunDrop(const std::vector<std::string>& args, const std::string& input = {}, const fs::path& cwd = {})
{
    std::vector<std::string> all{"drop"};
    all.insert(all.end(), args.begin(), args.end());
    return RunBasket(all, {input, cwd});
}

// Maps each entry's file name to its bytes, so comparing the map with an expected one also fails
// on a surplus file. The listing does not descend: files in subfolders do not appear. A folder
// that does not exist makes directory_iterator throw.
std::map<std::string, std::string> FolderContents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    return files;
}

// Fixture for the tests that save into Target() from files kept under Sources(); both folders come
// from SaveFolders.
class DropCommand : public SaveFolders {
protected:
    // Writes a source file and returns its path as an argument for RunDrop. name may hold a
    // subfolder, as in "one/a.txt"; the tests that do so create the subfolder first.
    std::string Input(const std::string& name, const std::string& bytes) const
    {
        WriteFileBytes(Sources() / name, bytes);
        return (Sources() / name).string();
    }
    std::string To() const { return Target().string(); }
};

TEST_F(DropCommand, LinkAndTextArePrintedInTheOrderWritten)
{
    // The text is given before the link on purpose: the output below lists the link first, so the
    // order printed is that of saving and not that of the arguments.
    Result r = RunDrop({"--to", To(), "--text", "Hello\nworld", "--url", "http://h.example/p?q"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, To() + "/h.example.url\n" + To() + "/Hello.txt\n");
    // The text's single \n becomes \r\n and a final \r\n is added. The link is named after its
    // host, the text after its first line.
    EXPECT_EQ(FolderContents(Target()), (std::map<std::string, std::string>{
                                            {"h.example.url", "[InternetShortcut]\r\nURL=http://h.example/p?q\r\n"},
                                            {"Hello.txt", "Hello\r\nworld\r\n"}}));
}

TEST_F(DropCommand, TextFromStandardInputAndFromAFileKeepsItsBytes)
{
    // "-" takes the text from standard input. It already ends in \r\n, and no second line end is
    // added to it.
    ASSERT_EQ(RunDrop({"--to", To(), "--text", "-"}, "in\r\nput\r\n").exitCode, 0);
    // The length 5 is needed because the constructor would otherwise stop at the NUL and lose the
    // z. The same goes for the 7 bytes given to /dev/stdin below.
    const std::string file = Input("t.bin", std::string("x\ry\0z", 5));
    ASSERT_EQ(RunDrop({"--to", To(), "--text-file", file}).exitCode, 0);
    // A file that is no regular file is read as a stream.
    ASSERT_EQ(RunDrop({"--to", To(), "--text-file", "/dev/stdin"}, std::string("pi\npe\0d", 7)).exitCode, 0);
    // Lone \r and lone \n both come out as \r\n, and the text ends at its first NUL: "x\ry\0z" is
    // saved as "x\r\ny\r\n", without the z.
    EXPECT_EQ(FolderContents(Target()), (std::map<std::string, std::string>{{"in.txt", "in\r\nput\r\n"},
                                                                            {"x.txt", "x\r\ny\r\n"},
                                                                            {"pi.txt", "pi\r\npe\r\n"}}));
}

TEST_F(DropCommand, HtmlIsSavedAsTheWholeDocumentOnHtmlTargets)
{
    // A bare piece of HTML with no html element around it, as opposed to the complete document in
    // the block below.
    const std::string fragment = Input("f.html", "<b>Hello</b> there");
    const std::string block = "Version:0.9\r\nStartHTML:76\r\nEndHTML:117\r\nStartFragment:76\r\nEndFragment:117\r\n"
                              "<html><title>Notes</title><p>x</p></html>";
    const std::string raw = Input("block", block);

    ASSERT_EQ(RunDrop({"--to", To(), "--type", "html", "--html-file", fragment}).exitCode, 0);
    // The plain text goes along with a page here. The count of two files below shows that the page
    // wins and the text is not saved beside it.
    ASSERT_EQ(RunDrop({"--to", To(), "--type", "html", "--html-format-file", raw, "--text", "ignored"}).exitCode, 0);

    // Not const, because operator[] is used on it. That operator adds an empty entry for a missing
    // name, so the size is asserted before any lookup.
    auto files = FolderContents(Target());
    ASSERT_EQ(files.size(), 2u);
    // The fragment may be wrapped in a document, so its markup is searched for instead of
    // comparing the whole file.
    EXPECT_NE(files["Hello.htm"].find("<b>Hello</b> there"), std::string::npos);
    // The header lines before the document are gone, the title gives the name, and a final \r\n is
    // added.
    EXPECT_EQ(files["Notes.htm"], "<html><title>Notes</title><p>x</p></html>\r\n");
}

TEST_F(DropCommand, TextWithoutAPageIsSavedAsTextOnHtmlTargets)
{
    // The target type is html but the drop carries no page, so the text falls back to a .txt file
    // instead of failing or being wrapped in markup.
    const Result r = RunDrop({"--to", To(), "--type", "html", "--text", "x\ny"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, (Target() / "x.txt").string() + "\n");
    EXPECT_EQ(FolderContents(Target()), (std::map<std::string, std::string>{{"x.txt", "x\r\ny\r\n"}}));
}

TEST_F(DropCommand, FilesAreCopiedUnderFreeNamesAndOtherKindsFollowTheInfoLetters)
{
    // Two folders, so that two sources can share the name a.txt and clash in the target.
    fs::create_directories(Sources() / "one");
    fs::create_directories(Sources() / "two");
    Input("one/a.txt", "first");
    Input("two/a.txt", "second");

    // The relative paths work because the program is started in Sources(). The link and the text
    // are passed too, but without --info they are left out when files are dropped.
    Result r = RunDrop({"--to", To(), "--url", "http://h/", "--text", "t", "one/a.txt", "two/a.txt"}, {}, Sources());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first file takes the plain name, and the second gets the first free number instead of
    // overwriting it.
    EXPECT_EQ(FolderContents(Target()), (std::map<std::string, std::string>{{"a.txt", "first"}, {"a(1).txt", "second"}}));

    // The path converts to std::string by itself, as paths are narrow strings on this platform.
    // The target still holds a.txt and a(1).txt from the first run, so this copy of one/a.txt
    // becomes a(2).txt.
    r = RunDrop({"--to", To(), "--info", "U", "--url", "http://h/", "--text", "t", Sources() / "one" / "a.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FolderContents(Target()), (std::map<std::string, std::string>{
                                            {"a.txt", "first"},
                                            {"a(1).txt", "second"},
                                            {"a(2).txt", "first"},
                                            {"h.url", "[InternetShortcut]\r\nURL=http://h/\r\n"}}))
        << "the link is kept, the text is not";
}

TEST_F(DropCommand, EachFileNotSavedIsNamedAndTheExitCodeSaysTheDropWasIncomplete)
{
    // A folder inside a folder, so that a copy that stops at the first level would miss x.txt.
    fs::create_directories(Sources() / "album" / "inner");
    Input("album/inner/x.txt", "x");
    const std::string kept = Input("kept.txt", "kept");
    const std::string gone = (Sources() / "gone.txt").string();

    Result r = RunDrop({"--to", To(), kept, (Sources() / "album").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Paths are printed in argument order, and a folder is one line: the files copied inside it
    // are not listed.
    EXPECT_EQ(r.out, (Target() / "kept.txt").string() + "\n" + (Target() / "album").string() + "\n");
    EXPECT_EQ(ReadFileBytes(Target() / "album" / "inner" / "x.txt"), "x");

    // The good file stands between two bad ones, a missing path and a device, so it is saved only
    // if the run goes on after a failure. kept.txt exists from the first run, hence kept(1).txt.
    r = RunDrop({"--to", To(), gone, kept, "/dev/null"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, (Target() / "kept(1).txt").string() + "\n");
    // The opening bracket checks that a reason follows the path, without fixing its wording.
    EXPECT_NE(r.err.find("not saved: " + gone + " ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not saved: /dev/null ("), std::string::npos) << r.err;
}

TEST_F(DropCommand, ArgumentsAreTheFileSystemsBytesInAnyLocale)
{
    // This test builds a shell command itself instead of using RunDrop, so it needs the program's
    // path. The assertion must come before the string is put together, as adding a null pointer to
    // a std::string is undefined.
    const char* binary = std::getenv("DROPBASKET_BINARY");
    ASSERT_NE(binary, nullptr);
    // The first two names are not valid UTF-8. The third is, and has a space, so it also depends
    // on the quoting in the command.
    const std::string names[] = {"bad\xFF\x80.txt", "\xB1\xA8\xB8\xE6.txt", "\xE6\x8A\xA5 \xC3\xA9.txt"};
    for (const std::string& name : names)
        Input(name, name);
    // printf turns the octal escapes into the raw bytes, so no layer reinterprets them.
    const std::string command = "cd '" + Sources().string() + "' && LC_ALL=C \"" + binary + "\" drop --to '" + To() +
                                "' \"$(printf 'bad\\377\\200.txt')\" \"$(printf '\\261\\250\\270\\346.txt')\" "
                                "\"$(printf '\\346\\212\\245 \\303\\251.txt')\" >/dev/null";
    // std::system gives 0 only if the shell ran and its last command succeeded, so a failed cd as
    // well as a failed drop ends the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Each source file holds its own name as its contents, so a changed or swapped name shows up
    // as wrong bytes.
    for (const std::string& name : names)
        EXPECT_EQ(ReadFileBytes(Target() / name), name);
}

// "dir/." is dir, "dir/.." the folder holding it: each is copied under that folder's name.
TEST_F(DropCommand, DotAndDotDotAreNamedAfterTheFolderTheyResolveTo)
{
    fs::create_directories(Sources() / "dir");
    WriteFileBytes(Sources() / "dir" / "in.txt", "in");
    // The three spellings lead to two folders: "dir/." and "./dir/." both to dir, "dir/.." to
    // Sources().
    for (const char* arg : {"dir/.", "dir/..", "./dir/."}) {
        SCOPED_TRACE(arg);
        // Each round starts with an empty target. Otherwise the dir of the first round would still
        // be there in the third, and the copy would need another name.
        fs::remove_all(Target());
        fs::create_directories(Target());
        const Result r = RunDrop({"--to", To(), arg}, {}, Sources());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Only "dir/.." ends in two dots; the other two end in a slash and one dot.
        const bool parent = std::string(arg).ends_with("..");
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Target()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{parent ? "sources" : "dir"});
        // When the parent is copied, dir is nested one level down inside it, so the expected path
        // is longer.
        EXPECT_EQ(ReadFileBytes(Target() / (parent ? "sources/dir/in.txt" : "dir/in.txt")), "in");
    }
}

// One command line that must fail, with the exit code and a part of the error text it must give.
struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest accepts there.
    const char* name;
    std::vector<std::string> args;  // "{to}" and "{gone}" stand for folders
    int exitCode;
    // A substring of standard error, so the table need not repeat whole messages.
    std::string errContains;
};
// GoogleTest finds this through the namespace of FailureCase and shows the case's name in reports
// instead of the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DropCommandFailure : public DropCommand, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DropCommandFailure, ExitsWithTheCodeAndSaysWhy)
{
    std::vector<std::string> args;
    // The folders are filled in here because the table is built before any fixture, and so before
    // its temporary folders, exists. An argument is replaced when it equals the placeholder as a
    // whole. "{gone}" becomes a path that is not created.
    for (std::string a : GetParam().args)
        args.push_back(a == "{to}" ? To() : a == "{gone}" ? (dir_.Path() / "gone").string() : a);
    Result r = RunDrop(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_NE(r.err.find(GetParam().errContains), std::string::npos) << r.err;
    // A failed drop prints no path and leaves nothing behind in the target folder, not even when
    // another destination was named.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(FolderContents(Target()).empty());
}

// The codes split the table: 2 where the command line itself is not accepted, 1 where it was
// understood but the drop could not be carried out, such as empty text or a missing folder.
INSTANTIATE_TEST_SUITE_P(Commands, DropCommandFailure,
    ::testing::Values(
        FailureCase{"NothingToDrop", {"--to", "{to}"}, 2, "usage: dropbasket drop"},
        FailureCase{"UnknownOption", {"--to", "{to}", "--txt", "x"}, 2, "unknown option --txt"},
        FailureCase{"TypeWithoutTo", {"--type", "html", "--text", "x"}, 2, "usage:"},
        FailureCase{"BadType", {"--to", "{to}", "--type", "rtf", "--text", "x"}, 2, "usage:"},
        FailureCase{"MissingValue", {"--to", "{to}", "--text"}, 2, "--text needs a value"},
        FailureCase{"EmptyText", {"--to", "{to}", "--text", ""}, 1, "empty"},
        FailureCase{"FolderMissing", {"--to", "{gone}", "--text", "x"}, 1, "the folder /"},
        FailureCase{"FolderMissingNamedNotTheFile", {"--to", "{gone}", "/etc/hostname"}, 1, "/gone does not exist"},
        FailureCase{"MissingInputFile", {"--to", "{to}", "--text-file", "/nonexistent/input"}, 1, "cannot read"},
        FailureCase{"HtmlHeaderBroken", {"--to", "{to}", "--type", "html", "--html-format-file", "/dev/null"}, 1,
                    "\xE9\x94\x99\xE8\xAF\xAF: '' is not a valid floating point value"}),
    [](const auto& info) { return std::string(info.param.name); });

// For runs that take the target from a settings file instead of from --to. It offers two rows,
// first and second, each with a folder of its own.
class DropCommandSettings : public DropCommand {
protected:
    // Writes settings.ini with the two rows and state at its end, creates both folders and returns
    // the file's path. state has to bring its own section header. A second call replaces the
    // settings but keeps the files already saved in the folders.
    std::string Settings(const std::string& state) const
    {
        // The second path ends in a slash and the first does not, so both spellings are used by
        // the tests.
        const std::string ini = "[Targets]\nTarget_0=First\nTarget_1=Second\n"
                                "[Target_0]\nPath=" + (dir_.Path() / "first").string() + "\nType=0\nInfo=\n"
                                "[Target_1]\nPath=" + (dir_.Path() / "second").string() + "/\nType=0\nInfo=\n" + state;
        WriteFileBytes(dir_.Path() / "settings.ini", ini);
        fs::create_directories(dir_.Path() / "first");
        fs::create_directories(dir_.Path() / "second");
        return (dir_.Path() / "settings.ini").string();
    }
    // Counts the files in one of the two folders, which shows where a drop went without tying the
    // test to file names.
    std::size_t Count(const char* folder) const
    {
        return FolderContents(dir_.Path() / folder).size();
    }
};

TEST_F(DropCommandSettings, CurrentTargetOrRowOrFirst)
{
    // Row 1 is current, and rows count from 0, so the first drop lands in second.
    const std::string settings = Settings("[State]\nCurTarget=1\n");
    // Kept for the comparison after both runs: neither the drop nor the choice of another row may
    // be written back to the settings.
    const std::string before = ReadFileBytes(settings);
    ASSERT_EQ(RunDrop({"--settings", settings, "--text", "a"}).exitCode, 0);
    EXPECT_EQ(Count("second"), 1u);
    // An explicit row goes before the current one: first gets the file although CurTarget is still
    // 1.
    ASSERT_EQ(RunDrop({"--settings", settings, "--target", "0", "--text", "a"}).exitCode, 0);
    EXPECT_EQ(Count("first"), 1u);
    EXPECT_EQ(ReadFileBytes(settings), before);

    // No row 7 exists, so the drop falls back to the first row. The count there becomes 2, because
    // the file from the run with --target 0 is still in the folder.
    const std::string noRow = Settings("[State]\nCurTarget=7\n");
    ASSERT_EQ(RunDrop({"--settings", noRow, "--text", "a"}).exitCode, 0);
    EXPECT_EQ(Count("first"), 2u);
    // Rows are 0 and 1, so 2 is just past the end. A row asked for by hand gets no fallback: the
    // run fails.
    EXPECT_EQ(RunDrop({"--settings", noRow, "--target", "2", "--text", "a"}).exitCode, 1);
}

TEST_F(DropCommandSettings, NoTargetsShowsTheBox)
{
    // The state names row 0, but there is no [Targets] section for it to point into.
    WriteFileBytes(dir_.Path() / "empty.ini", "[State]\nCurTarget=0\n");
    Result r = RunDrop({"--settings", (dir_.Path() / "empty.ini").string(), "--text", "a"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("\xE9\x94\x99\xE8\xAF\xAF: \xE5\xB0\x9A\xE6\x9C\xAA\xE5\xAE\x9A\xE4\xB9\x89"), std::string::npos)
        << r.err;  // "错误: 尚未定义"
}

// Ctrl-C and kill while a big file is being copied: the partial file goes, the finished one stays.
// Whether the process has path open, as its /proc/PID/fd shows.
bool HoldsOpen(pid_t pid, const fs::path& path)
{
    // Errors are collected here instead of thrown, since the process can end or close a descriptor
    // while its list is being read.
    std::error_code ec;
    // A link that cannot be read gives an empty path, which matches nothing, and the next
    // successful increment clears ec, so one closed descriptor does not end the scan. path must be
    // absolute, as the links in /proc are.
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
        if (fs::read_symlink(it->path(), ec) == path)
            return true;
    return false;
}

// The parameter is the number of the signal to send.
class DropCommandSignal : public DropCommand, public ::testing::WithParamInterface<int> {};

TEST_P(DropCommandSignal, MidCopyRemovesThePartialFileAndExitsWith128PlusTheSignal)
{
    // In memory when possible: a quick copy that writes nothing to disk, yet long enough to
    // interrupt. Real bytes, not a hole: holes stay holes in the copy and take no time.
    const fs::path shm("/dev/shm");
    const bool inMemory = fs::is_directory(shm) && ::access(shm.c_str(), W_OK) == 0;
    // The process number keeps test programs running at the same time apart, as /dev/shm is shared
    // by all of them.
    const fs::path big = (inMemory ? shm : dir_.Path()) / ("dropbasket-signal-" + std::to_string(::getpid()) + ".bin");
    const fs::path target = inMemory ? shm / ("dropbasket-target-" + std::to_string(::getpid())) : Target();
    fs::create_directories(target);
    {
        // The inner block closes the stream at its end, so all bytes are written out before the
        // program opens the file.
        std::ofstream bytes(big, std::ios::binary);
        const std::string block(std::size_t{1} << 20, 'x');
        // 512 blocks of 1 MiB make 512 MiB. The loop stops early once a write fails, for instance
        // when the space runs out.
        for (int mib = 0; mib < 512 && bytes; ++mib)
            bytes.write(block.data(), static_cast<std::streamsize>(block.size()));
        ASSERT_TRUE(bytes.good());
    }
    // Given before the big file, so it is complete when the signal comes and shows that finished
    // copies are kept.
    const std::string first = Input("first.txt", "finished");

    const char* binary = std::getenv("DROPBASKET_BINARY");
    QProcess process;
    process.start(QString::fromLocal8Bit(binary ? binary : "dropbasket"),
                  {"drop", "--to", QString::fromStdString(target.string()), QString::fromStdString(first),
                   QString::fromStdString(big.string())});
    ASSERT_TRUE(process.waitForStarted());
    const auto pid = static_cast<pid_t>(process.processId());
    // The big file is copied after first.txt and has no name before it is whole: the signal
    // comes while the program holds it open.
    const fs::path partial = target / big.filename();
    bool copying = false;
    // 60000 rounds of 500 microseconds allow at least 30 seconds. waitForFinished(0) does not
    // wait; it notices a process that has already ended, so that the loop need not run to its
    // limit.
    for (int i = 0; i < 60000 && !copying && !process.waitForFinished(0); ++i) {
        copying = HoldsOpen(pid, big);
        if (!copying)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Looked up before the signal is sent, as the program's cleaning up afterwards would hide a
    // name given too early.
    const bool namedWhileCopied = fs::exists(partial);
    if (copying)
        ::kill(pid, GetParam());
    ASSERT_TRUE(process.waitForFinished(30000));
    // The exit code and the file names are gathered first, then the big files are removed, and
    // only then are the results checked. A check that fails below thus leaves none of them in
    // memory.
    const int exitCode = process.exitCode();
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(target))
            found.insert(entry.path().filename().string());
        return found;
    }();
    fs::remove(big);
    // Outside memory, target is the fixture's own folder and is not removed here.
    if (inMemory)
        fs::remove_all(target);
    ASSERT_TRUE(copying) << "the program was never seen copying the big file";
    EXPECT_FALSE(namedWhileCopied) << "the copy had its name before it was whole";

    // NormalExit means the program handled the signal and exited by itself; death by the signal
    // would be reported as a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // 128 + 2 = 130 for SIGINT and 128 + 15 = 143 for SIGTERM.
    EXPECT_EQ(exitCode, 128 + GetParam());
    // The exact set also rules out a partial file left under a temporary name.
    EXPECT_EQ(names, std::set<std::string>{"first.txt"});
}

// A second Ctrl-C ends the drop of a big folder at once, and the folder half copied goes too.
TEST_F(DropCommand, ASecondCtrlCDuringAFolderDropRemovesThePartialFolder)
{
    // Thousands of small files make the copy of the folder take long enough to be caught in the
    // middle.
    const fs::path tree = Sources() / "tree";
    fs::create_directories(tree);
    for (int i = 0; i < 4000; ++i)
        WriteFileBytes(tree / ("f" + std::to_string(i)), std::string(512, 'x'));
    const char* binary = std::getenv("DROPBASKET_BINARY");
    QProcess process;
    process.start(QString::fromLocal8Bit(binary ? binary : "dropbasket"),
                  {"drop", "--to", QString::fromStdString(To()), QString::fromStdString(tree.string())});
    ASSERT_TRUE(process.waitForStarted());
    // Counts entries with the prefix of a folder still being copied; each comparison adds 0 or 1.
    const auto partials = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(Target()))
            count += entry.path().filename().string().starts_with(".dropbasket-partial-");
        return count;
    };
    // Waits at least 10 seconds, if need be, for the partial folder to appear. The listing is read
    // anew in each round.
    for (int i = 0; i < 20000 && partials() == 0 && process.state() == QProcess::Running; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    // Noted before the first signal, since the partial folder should be gone by the time of the
    // checks.
    const bool midCopy = partials() == 1;
    const auto pid = static_cast<pid_t>(process.processId());
    ::kill(pid, SIGINT);
    // Two of one signal pending at once are one: the second goes once the first was taken.
    const auto pending = [pid] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        // Both masks are hexadecimal, with signal n at bit n - 1: SIGINT is 2, so the bit tested
        // has the value 2. ShdPnd holds signals sent to the whole process, SigPnd those sent to
        // one thread. Both labels are 7 characters long, which is where the number starts.
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:"))
                if (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1)))
                    return true;
        // Also reached when the status file cannot be opened because the process is gone, which
        // ends the wait below.
        return false;
    };
    // Limited to 20000 rounds of 100 microseconds, at least 2 seconds, so a signal that is never
    // taken cannot hang the test.
    for (int i = 0; i < 20000 && pending(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ::kill(pid, SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    // A copy too quick to be caught proves nothing either way, so the test is skipped instead of
    // failed. This comes after the wait, when the process has ended.
    if (!midCopy)
        GTEST_SKIP() << "the copy ended before the signals could reach it";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // 128 + 2, the same code as after a single SIGINT in the test above.
    EXPECT_EQ(process.exitCode(), 130);
    // Neither the partial folder nor a finished tree may remain.
    EXPECT_TRUE(FolderContents(Target()).empty()) << partials() << " partial folder(s) left";
}

// Runs the test once for each signal and names the runs Sigint and Sigterm instead of by index.
INSTANTIATE_TEST_SUITE_P(Signals, DropCommandSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "Sigint" : "Sigterm"); });

}  // namespace
