/*
 * Checks platform::IniFile against real files in a temporary folder: how it reads sections and
 * keys, what the file holds byte for byte after a write, and what remains when a write is refused
 * or its process is killed. A write outside a batch reaches the file at once; inside a Batch the
 * changes are visible through the object but reach the file only at Commit. Saving goes through a
 * temporary file next to the target, so the tests also look for leftovers. Many checks open a
 * second IniFile or read the raw bytes, to see the file and not the object's memory.
 */
#include "platform/winapi/IniFile.h"

#include "platform/posix/Exception.h"
#include "support/ReplaceCounter.h"
#include "support/TempFolder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <tuple>
#include <thread>

namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, const std::string& content)
{
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the next line opens it.
    std::ofstream(path, std::ios::binary) << content;
}

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so it has to be declared after it.
    std::string path = (fs::path(dir.path().toStdString()) / "settings.ini").string();

    // Counts everything but settings.ini as temporary, so a test that adds files of its own cannot
    // expect this to be empty.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path().toStdString()))
            if (entry.path().filename() != "settings.ini")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(IniFileTest, ReadsWithTheProfileRules)
{
    WriteFile(path,
              "[Basket]\r\n"
              "Opacity = 200 \r\n"
              "Empty=\r\n"
              "Hex=0x10\r\n"
              "Words=abc\r\n"
              "; a comment=not a key\n"
              "\n"
              "[basket]\n"
              "Opacity=shadowed by the first section of that name\n"
              "[Other]\n"
              "Zeta=1\n"
              "alpha=2\n"
              "NoEquals\n"
              "Zeta=second\n");
    const platform::IniFile ini(path);

    EXPECT_EQ(ini.ReadString("BASKET", "opacity", "192"), "200") << "names ignore case, values are trimmed";
    EXPECT_EQ(ini.ReadString("Basket", "Empty", "dflt"), "") << "a present empty value is not the default";
    EXPECT_EQ(ini.ReadString("Basket", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Nowhere", "Opacity", "dflt"), "dflt");
    // Numbers may be hexadecimal, 0x10 being 16. Text that is no number, or a present but empty
    // value, gives the default, although ReadString returns that same empty value as it stands.
    EXPECT_EQ(ini.ReadInteger("Basket", "Hex", 0), 16);
    EXPECT_EQ(ini.ReadInteger("Basket", "Words", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Basket", "Empty", 7), 7);
    // A bool goes by the number: 16 is true because it is not zero, and "abc" gives back whichever
    // default was passed.
    EXPECT_TRUE(ini.ReadBool("Basket", "Words", true));
    EXPECT_FALSE(ini.ReadBool("Basket", "Words", false));
    EXPECT_TRUE(ini.ReadBool("Basket", "Hex", false));
    // The comment line is no key although it has an equals sign, and the keys of the second
    // [basket] are not merged in.
    EXPECT_EQ(ini.ReadSection("Basket"), (std::vector<std::string>{"Opacity", "Empty", "Hex", "Words"}));
    // The line without an equals sign is left out.
    EXPECT_EQ(ini.ReadSectionValues("other"),
              (std::vector<std::pair<std::string, std::string>>{{"Zeta", "1"}, {"alpha", "2"}, {"Zeta", "1"}}))
        << "file order; a repeated key reads its first value";
}

// A value of exactly 2047 characters comes back whole; of 3000 the first 2047 remain and the rest
// is dropped without an error.
TEST_F(IniFileTest, ValuesAreReadUpTo2047Characters)
{
    WriteFile(path, "[S]\nLong=" + std::string(3000, 'x') + "\nShort=" + std::string(2047, 'y') + "\n");
    const platform::IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "Long", ""), std::string(2047, 'x'));
    EXPECT_EQ(ini.ReadString("S", "Short", ""), std::string(2047, 'y'));
}

TEST_F(IniFileTest, WritesInPlaceAppendsAndErases)
{
    WriteFile(path,
              "; kept\n"
              "[A]\n"
              "x=1\n"
              "y=2\n"
              "\n"
              "[B]\n"
              "z=3\n"
              "\n"
              "[C]\n"
              "w=4\n");
    platform::IniFile ini(path);
    // Section and key are found without regard to case. The line keeps its place but takes the
    // spelling of this call, so "y=2" becomes "Y=20".
    ini.WriteString("a", "Y", "20");
    // A new key goes after the last key of its section, before the blank line that separates it
    // from the next one.
    ini.WriteInteger("A", "new", -3);
    // Takes the blank line after the section along with it, so no double gap is left.
    ini.EraseSection("b");
    // A new section goes to the end of the file, set off by a blank line.
    ini.WriteBool("D", "flag", true);
    ini.EraseSection("Missing");

    // The input had bare LF line ends; a save writes every line with CR LF, including those it did
    // not change.
    EXPECT_EQ(ReadFileBytes(path),
              "; kept\r\n"
              "[A]\r\n"
              "x=1\r\n"
              "Y=20\r\n"
              "new=-3\r\n"
              "\r\n"
              "[C]\r\n"
              "w=4\r\n"
              "\r\n"
              "[D]\r\n"
              "flag=1\r\n");
    EXPECT_EQ(platform::IniFile(path).ReadString("B", "z", "gone"), "gone");
    EXPECT_TRUE(TempFiles().empty());
}

// Erasing what is not there changes nothing and so writes nothing; the first real write creates
// the file.
TEST_F(IniFileTest, ErasingInAMissingFileCreatesNothing)
{
    platform::IniFile ini(path);
    ini.EraseSection("Targets");
    EXPECT_FALSE(fs::exists(path));
    ini.WriteString("Targets", "Target_0", "Notes");
    EXPECT_EQ(ReadFileBytes(path), "[Targets]\r\nTarget_0=Notes\r\n");
}

// Putting a new file in place of the old could turn the link into a plain file or lose the mode.
// The write has to land in the link's target, and the target has to keep its mode, here 0640.
TEST_F(IniFileTest, KeepsPermissionsAndWritesThroughALink)
{
    WriteFile(path, "[S]\nk=1\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string link = (fs::path(dir.path().toStdString()) / "link.ini").string();
    fs::create_symlink(path, link);

    platform::IniFile(link).WriteString("S", "k", "2");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// In a writable folder a read-only file can still be replaced by a rename, so its mode alone would
// not stop a save that works this way. The refusal has to come before anything is replaced, and
// the object must drop the change as well.
TEST_F(IniFileTest, ARefusedWriteRaisesWithTheFullPathAndChangesNothing)
{
    const std::string before = "[Targets]\nTarget_0=Notes\n[Target_0]\nPath=/tmp\n";
    WriteFile(path, before);
    ::chmod(path.c_str(), 0444);

    platform::IniFile ini(path);
    for (auto write : {std::function<void()>([&] { ini.WriteString("Basket", "Opacity", "1"); }),
                       std::function<void()>([&] { ini.EraseSection("Target_0"); })}) {
        try {
            write();
            ADD_FAILURE() << "the write was not refused";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
        }
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(ini.ReadString("Target_0", "Path", ""), "/tmp") << "the object keeps what the file holds";
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(IniFileTest, AFileInAMissingFolderCannotBeWritten)
{
    const std::string nowhere = (fs::path(dir.path().toStdString()) / "no-such-folder" / "x.ini").string();
    platform::IniFile ini(nowhere);
    EXPECT_THROW(ini.WriteString("S", "k", "v"), platform::Exception);
}

TEST_F(IniFileTest, ABatchReplacesTheFileOnceAtCommit)
{
    WriteFile(path, "[Targets]\r\nTarget_0=Old\r\n[Target_0]\r\nPath=/old\r\n");
    // Created after the starting file is written, so that write is not among the replacements
    // counted.
    ReplaceCounter replaces(dir.path().toStdString());
    platform::IniFile ini(path);
    {
        platform::IniFile::Batch batch(ini);
        // Target_0 is erased and then written again in the same batch; the last state counts, so
        // its path ends up as "/p".
        ini.EraseSection("Target_0");
        ini.EraseSection("Targets");
        for (int i = 0; i < 20; ++i) {
            ini.WriteString("Targets", "Target_" + std::to_string(i), "T" + std::to_string(i));
            ini.WriteString("Target_" + std::to_string(i), "Path", "/p");
        }
        EXPECT_EQ(ini.ReadString("Target_19", "Path", ""), "/p") << "reads see the batch's writes";
        EXPECT_EQ(ReadFileBytes(path), "[Targets]\r\nTarget_0=Old\r\n[Target_0]\r\nPath=/old\r\n")
            << "nothing reaches the file before Commit";
        batch.Commit();
    }
    EXPECT_EQ(replaces.Count("settings.ini"), 1);
    EXPECT_EQ(platform::IniFile(path).ReadString("Targets", "Target_19", ""), "T19");
    EXPECT_EQ(platform::IniFile(path).ReadString("Target_0", "Path", ""), "/p");

    {
        // The object is the one used before, which shows that it can start a new batch after a
        // Commit.
        platform::IniFile::Batch unchanged(ini);
        ini.EraseSection("NoSuchSection");
        unchanged.Commit();
    }
    EXPECT_EQ(replaces.Count("settings.ini"), 1) << "a batch that changed nothing writes nothing";
}

// The first write of the batch is valid and the second holds a line break. The exception leaves
// the block before the commit succeeds, and the batch then takes back the valid write too.
TEST_F(IniFileTest, ABatchLeftWithoutCommitChangesNeitherFileNorObject)
{
    const std::string before = "[Basket]\r\nOpacity=192\r\n";
    WriteFile(path, before);
    platform::IniFile ini(path);
    try {
        platform::IniFile::Batch batch(ini);
        ini.WriteString("Basket", "Opacity", "100");
        ini.WriteString("Target_0", "Path", "/a\nb");
        batch.Commit();
        ADD_FAILURE() << "the line break was written";
    } catch (const platform::Exception&) {
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(ini.ReadString("Basket", "Opacity", ""), "192");
    ini.WriteString("Basket", "NoTaskBar", "1");
    EXPECT_EQ(ReadFileBytes(path), "[Basket]\r\nOpacity=192\r\nNoTaskBar=1\r\n") << "the object writes on as before";
}

TEST_F(IniFileTest, LineBreaksAreRefusedWhereverTheyStand)
{
    const std::string before = "[S]\r\nk=v\r\n";
    WriteFile(path, before);
    platform::IniFile ini(path);
    // A line break would end the line early, and the third value would then open a section of its
    // own. Section and key names are held to the same rule as values.
    const std::tuple<std::string, std::string, std::string> writes[] = {
        {"S", "k", "a\nb"}, {"S", "k", "a\rb"}, {"S", "k", "a\r\n[Evil]"}, {"S", "k", "\n"},
        {"S", "k\n", "v"},  {"S\r", "k", "v"},
    };
    for (const auto& [section, key, value] : writes) {
        try {
            ini.WriteString(section, key, value);
            ADD_FAILURE() << "written: " << value;
        } catch (const platform::Exception& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix.
            EXPECT_EQ(message.rfind("Unable to write to " + path + ": ", 0), 0u) << message;
            EXPECT_NE(message.find("line break"), std::string::npos) << message;
        }
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
}

// A process killed in the middle of saves, over and over, leaves the whole old or the whole new
// file, never a part of one, and the next save clears the temporary files the killed left.
// Saves of one big value, killed after a while, and batches that change several keys at once,
// killed at random moments.
struct KillCase {
    const char* name;
    // Saves with the given letter as the content, so the file has two possible states, told apart
    // by 'a' and 'b'.
    void (*save)(platform::IniFile& ini, char fill);
    int kills;
    // How long the child may write before it is killed; the number of the kill and the generator
    // are there for either kind of pause.
    std::chrono::microseconds (*pause)(int kill, std::mt19937& random);
};

class KilledWriter : public IniFileTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledWriter, LeavesAWholeFileAndTheNextSaveRemovesItsTempFiles)
{
    const KillCase& c = GetParam();
    // The two files the writer goes back and forth between, as it writes them.
    {
        platform::IniFile ini(path);
        // The file is first brought into its final layout and left holding 'a', so that later
        // saves change nothing but the letters.
        c.save(ini, 'b');
        c.save(ini, 'a');
    }
    const std::string a = ReadFileBytes(path);
    std::string b;
    {
        platform::IniFile copy(path);
        c.save(copy, 'b');
        // Read between two saves: the file holds 'b' here and goes back to 'a' on the next line.
        b = ReadFileBytes(path);
        c.save(copy, 'a');
    }
    ASSERT_NE(a, b);

    // A fixed seed gives the same pauses on every run, though where in a save the kill falls still
    // depends on timing.
    std::mt19937 random(12345);
    int leftTemp = 0;
    for (int kill = 0; kill < c.kills; ++kill) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child saves without end and never returns into the test framework; the kill is
            // its one way out.
            platform::IniFile ini(path);
            for (int i = 0;; ++i)
                c.save(ini, i % 2 ? 'a' : 'b');
        }
        std::this_thread::sleep_for(c.pause(kill, random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Read after waitpid, when the child is gone and can no longer change the file.
        const std::string content = ReadFileBytes(path);
        ASSERT_TRUE(content == a || content == b) << "kill " << kill << ": " << content.size() << " bytes";
        // Recorded but not asserted, since timing decides whether a kill leaves a temporary file
        // behind.
        leftTemp += !TempFiles().empty();
    }
    RecordProperty("kills_leaving_temporary_files", leftTemp);

    platform::IniFile ini(path);
    // One ordinary save has to clear whatever the kills have left.
    ini.WriteString("State", "PosTop", "1");
    EXPECT_TRUE(TempFiles().empty()) << TempFiles().front();
}

// The big value is killed after 20, 35, 50, 65 and 80 ms, the batch 300 times after 0 to 2999
// microseconds.
INSTANTIATE_TEST_SUITE_P(Saves, KilledWriter,
    ::testing::Values(
        KillCase{"OneBigValue",
                 [](platform::IniFile& ini, char fill) { ini.WriteString("S", "v", std::string(200000, fill)); }, 5,
                 [](int kill, std::mt19937&) { return std::chrono::microseconds((20 + 15 * kill) * 1000); }},
        KillCase{"Batch",
                 [](platform::IniFile& ini, char fill) {
                     platform::IniFile::Batch batch(ini);
                     for (int i = 0; i < 12; ++i)
                         ini.WriteString("Target_" + std::to_string(i), "Path", std::string(2000, fill));
                     // A key in another section than the twelve paths: if a batch reached the file
                     // in parts, old and new letters would stand side by side and match neither
                     // state.
                     ini.WriteString("State", "PosLeft", std::string(1, fill));
                     batch.Commit();
                 },
                 300, [](int, std::mt19937& random) { return std::chrono::microseconds(random() % 3000); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer that is still busy keeps its temporary file: only files nobody holds are stray.
TEST_F(IniFileTest, ATemporaryFileInUseIsNotTaken)
{
    // Named in the pattern of the temporary files for settings.ini. The second name goes on after
    // that pattern, so it must be left alone even though nobody holds it.
    const std::string busy = (fs::path(dir.path().toStdString()) / ".settings.ini.Ab12Cd").string();
    const std::string other = (fs::path(dir.path().toStdString()) / ".settings.ini.Ab12Cd.keep").string();
    WriteFile(other, "not ours");
    const int fd = ::open(busy.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The lock marks the file as in use. flock belongs to this open of the file, so a second open
    // conflicts with it even within the same process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    platform::IniFile(path).WriteString("S", "k", "v");
    EXPECT_TRUE(fs::exists(busy));
    EXPECT_TRUE(fs::exists(other));

    ::close(fd);
    // Closing the descriptor released the lock, so this save may remove the file as stray.
    platform::IniFile(path).WriteString("S", "k", "w");
    EXPECT_FALSE(fs::exists(busy));
    EXPECT_TRUE(fs::exists(other));
}

}  // namespace
