// The launcher's own text drop against the full `drop` command: the same files, output, status and
// history record for the same text, with no Qt or SQLite library mapped.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/BasketRun.h"
#include "support/TempFolder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Result = BasketRunResult;

Result RunProgram(const std::vector<std::string>& args, const std::string& input = {},
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return RunBasket(args, {input, {}, env});
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::map<std::string, std::string> FolderContents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    return files;
}

struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::string> options;  // besides the target; "{settings}" is the case's settings file
    std::string settings;              // the settings file's text, "{folder}" its target's folder
    std::string taken;                 // a file already in the folder
};

class SameAsTheFullCommand : public ::testing::TestWithParam<TextCase> {
protected:
    TempFolder temp;

    // One side's drop: `lean` gives the text as an argument (the launcher saves it), otherwise
    // on standard input (the full command saves it). Folder and history are the side's own.
    Result Drop(const std::string& side, bool lean)
    {
        const fs::path folder = temp.Path() / side;
        fs::create_directories(folder);
        if (!GetParam().taken.empty())
            WriteFileBytes(folder / GetParam().taken, "taken");
        const std::string settings = (temp.Path() / (side + ".ini")).string();
        if (!GetParam().settings.empty())
            WriteFileBytes(settings, Replaced(GetParam().settings, "{folder}", folder.string()));
        std::vector<std::string> args{"drop", "--settings", settings};
        for (const std::string& option : GetParam().options)
            args.push_back(Replaced(option, "{folder}", folder.string()));
        args.insert(args.end(), {"--text", lean ? GetParam().text : "-"});
        return RunProgram(args, lean ? "" : GetParam().text);
    }
    // The side's last record as `recent --json` prints it, without its time.
    std::string Record(const std::string& side)
    {
        const Result r = RunProgram({"recent", "--settings", (temp.Path() / (side + ".ini")).string(), "--json", "-n", "1"});
        return QString::fromStdString(r.out).remove(QRegularExpression("\"time\":\"[^\"]*\",?")).toStdString();
    }
};

TEST_P(SameAsTheFullCommand, SavesPrintsAnswersAndRecordsAlike)
{
    const Result lean = Drop("lean", true);
    const Result full = Drop("full", false);
    const std::string leanFolder = (temp.Path() / "lean").string(), fullFolder = (temp.Path() / "full").string();
    EXPECT_EQ(lean.exitCode, full.exitCode) << lean.err << full.err;
    EXPECT_EQ(Replaced(lean.out, leanFolder, fullFolder), full.out);
    EXPECT_EQ(Replaced(lean.err, leanFolder, fullFolder), full.err);
    EXPECT_EQ(FolderContents(leanFolder), FolderContents(fullFolder));
    EXPECT_EQ(Replaced(Record("lean"), leanFolder, fullFolder), Record("full"));
}

const std::string kTwoTargets = "[Targets]\nTarget_0=Notes\nTarget_1=Other\n[Target_0]\nPath={folder}/\nType=0\n"
                                "[Target_1]\nPath={folder}\nType=5\n[State]\nCurTarget=0\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, SameAsTheFullCommand,
    ::testing::Values(
        TextCase{"one_word", "hi", {"--to", "{folder}"}, "", ""},
        TextCase{"lines_of_every_ending", "first line\r\nsecond\rthird\n", {"--to", "{folder}"}, "", ""},
        TextCase{"a_taken_name", "hi", {"--to", "{folder}"}, "", "hi.txt"},
        TextCase{"a_leading_dot", ".profile", {"--to", "{folder}"}, "", ""},
        TextCase{"characters_names_cannot_hold", "a/b:c*d?e<f>|\"g\\", {"--to", "{folder}"}, "", ""},
        TextCase{"a_blank_first_line", "\n second", {"--to", "{folder}"}, "", ""},
        TextCase{"controls_and_escapes", "tab\there\x1b[31mred", {"--to", "{folder}"}, "", ""},
        TextCase{"longer_than_a_name", std::string(300, 'x') + "\xE4\xB8\xAD", {"--to", "{folder}"}, "", ""},
        TextCase{"chinese", "\xE4\xB8\xAD\xE6\x96\x87 \xE6\xA0\x87\xE9\xA2\x98", {"--to", "{folder}"}, "", ""},
        TextCase{"empty", "", {"--to", "{folder}"}, "", ""},
        TextCase{"onto_an_html_target", "<b>x</b>", {"--to", "{folder}", "--type", "html"}, "", ""},
        TextCase{"history_off", "off", {"--to", "{folder}"}, "[Basket]\nKeepHistory=0\n", ""},
        TextCase{"the_current_target", "current", {}, kTwoTargets, ""},
        TextCase{"a_target_that_saves_no_text", "none", {"--target", "1"}, kTwoTargets, ""},
        TextCase{"a_target_row_not_there", "none", {"--target", "2"}, kTwoTargets, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The libraries the loader maps for a command line (LD_DEBUG=files names each).
std::string Mapped(const std::vector<std::string>& args, const std::string& input = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_DEBUG", "files");
    return RunProgram(args, input, env).err;
}

// Nor SQLite: its record goes to the history's pending log.
TEST(TextDrop, MapsNoQtOrSqliteLibrary)
{
    TempFolder temp;
    const std::string settings = (temp.Path() / "s.ini").string();
    const std::string to = temp.Path().string();
    const std::string lean = Mapped({"drop", "--settings", settings, "--to", to, "--text", "hi"});
    EXPECT_EQ(lean.find("libQt6"), std::string::npos);
    EXPECT_EQ(lean.find("libsqlite3"), std::string::npos);
    EXPECT_NE(Mapped({"drop", "--settings", settings, "--to", to, "--text", "-"}, "hi").find("libQt6Core"),
              std::string::npos)
        << "the full command, for a text read from standard input";
}

// A termination signal that arrives during the drop is held until the drop is told, then cancels
// it with 128 + the signal, as the full command does. Blocked from the start, it is sure to come
// while the command runs.
TEST(TextDrop, ASignalDuringTheDropCancelsWith128PlusTheSignal)
{
    TempFolder temp;
    const std::string settings = (temp.Path() / "s.ini").string(), to = temp.Path().string();
    const std::vector<std::string> args{BasketBinary().toStdString(), "drop", "--settings", settings, "--to", to, "--text", "hi"};
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &blocked);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

}  // namespace
