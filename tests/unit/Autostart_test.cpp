// Start with the desktop: where the autostart entry lives, how its Exec key is written, and
// the entry written for and removed from a private config folder.
#include "app/Autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/posix/Exception.h"
#include "settings/SettingsPath.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The two environment values passed in, and the path of the entry they must lead to.
struct FileCase {
    const char* name;
    std::string xdg, home, expected;
};

class AutostartLocation : public ::testing::TestWithParam<FileCase> {};

TEST_P(AutostartLocation, FollowsTheConfigFolder)
{
    EXPECT_EQ(AutostartFile(GetParam().xdg, GetParam().home), GetParam().expected);
}

// Only an absolute config folder counts. Both an empty value and the relative "cfg" fall back to
// .config under the home folder.
INSTANTIATE_TEST_SUITE_P(Cases, AutostartLocation,
    ::testing::Values(
        FileCase{"XdgConfigHome", "/cfg", "/h", "/cfg/autostart/dropbasket.desktop"},
        FileCase{"UnsetMeansHomeConfig", "", "/h", "/h/.config/autostart/dropbasket.desktop"},
        FileCase{"RelativeIsIgnored", "cfg", "/h", "/h/.config/autostart/dropbasket.desktop"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExecCase {
    const char* name;
    std::string argument, expected;
};

class ExecArgument : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecArgument, IsQuotedAndEscaped)
{
    EXPECT_EQ(DesktopExecArgument(GetParam().argument), GetParam().expected);
}

// Two layers of escaping add up here. Inside the quotes a special character gets a backslash, and
// the desktop file's string rules then double that backslash, so $ is written with two in front. A
// backslash in the path becomes two and then four. A percent sign is doubled without needing
// quotes, and an empty argument must still appear as a pair of quotes.
INSTANTIATE_TEST_SUITE_P(Cases, ExecArgument,
    ::testing::Values(
        ExecCase{"Plain", "/usr/bin/dropbasket", "/usr/bin/dropbasket"},
        ExecCase{"Space", "/opt/my apps/dropbasket", "\"/opt/my apps/dropbasket\""},
        ExecCase{"QuoteDollarBacktick", "/a\"$`b", "\"/a\\\\\"\\\\$\\\\`b\""},
        ExecCase{"Backslash", "/a\\b", "\"/a\\\\\\\\b\""},
        ExecCase{"PercentIsNoFieldCode", "/100%/x", "/100%%/x"},
        ExecCase{"Empty", "", "\"\""},
        ExecCase{"Chinese", "/home/用户/篮子", "/home/用户/篮子"}),
    [](const auto& info) { return std::string(info.param.name); });

// Returns the value of the Exec key, or an empty string without one. The search includes the
// preceding newline, so a key that merely ends in Exec does not match. In "[D]\nExec=/a\n" the
// match starts at 3, the value at 3 + 6 = 9, and the next newline at 11 leaves 11 - 3 - 6 = 2
// characters.
std::string ExecLine(const std::string& entry)
{
    const auto start = entry.find("\nExec=");
    return start == std::string::npos ? "" : entry.substr(start + 6, entry.find('\n', start + 1) - start - 6);
}

TEST(AutostartEntry, StartsTheProgramWithItsSettingsWhenGiven)
{
    const std::string plain = AutostartEntry("/usr/bin/dropbasket", "");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the group header opens the entry.
    EXPECT_EQ(plain.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(ExecLine(plain), "/usr/bin/dropbasket");
    EXPECT_NE(plain.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(plain.find("\nIcon=dropbasket\n"), std::string::npos);
    EXPECT_EQ(ExecLine(AutostartEntry("/opt/d b/dropbasket", "/home/u/my settings.ini")),
              "\"/opt/d b/dropbasket\" --settings \"/home/u/my settings.ini\"");
}

TEST(AutostartEntry, PathsAnExecLineCannotHoldAreRefusedWithAMessage)
{
    // Each settings path is paired with the form its bad bytes must take in the message. Control
    // characters are refused, and so is a lone 0xE9, which is not valid UTF-8.
    const std::pair<std::string, std::string> refused[] = {
        {"/home/u/a\tb.ini", "\\x09"},
        {"/home/u/a\rb.ini", "\\x0D"},
        {"/home/u/\x1b]0;x\x07.ini", "\\x1B]0;x\\x07"},
        {"/home/u/del\x7f.ini", "\\x7F"},
        {"/home/u/latin\xE9.ini", "latin\\xE9"},
    };
    for (const auto& [settings, shown] : refused) {
        try {
            AutostartEntry("/usr/bin/dropbasket", settings);
            ADD_FAILURE() << "no exception for " << shown;
        } catch (const platform::Exception& e) {
            const std::string message = e.what();
            // The message has to say that the settings file is at fault, since the program's own
            // path can be refused too.
            EXPECT_NE(message.find("设置文件"), std::string::npos) << message;
            EXPECT_NE(message.find(shown), std::string::npos) << message;
            EXPECT_EQ(message.find_first_of("\t\r\x1b\x07\x7f"), std::string::npos) << "the message is printable";
        }
    }
    EXPECT_THROW(AutostartEntry("/opt/a\nb/dropbasket", ""), platform::Exception);
    // Characters outside ASCII are fine as long as they are valid UTF-8.
    EXPECT_NO_THROW(AutostartEntry("/home/用户/dropbasket", "/home/用户/篮子.ini"));
}

// Linux appends " (deleted)" to the target of /proc/self/exe once the running file has been
// unlinked. Only that ending is cut off; a folder that happens to be called (deleted) stays in the
// path.
TEST(AutostartProgram, AReplacedProgramIsStartedFromItsPath)
{
    EXPECT_EQ(AutostartProgram("/usr/bin/dropbasket (deleted)"), "/usr/bin/dropbasket");
    EXPECT_EQ(AutostartProgram("/usr/bin/dropbasket"), "/usr/bin/dropbasket");
    EXPECT_EQ(AutostartProgram("/opt/(deleted)/dropbasket"), "/opt/(deleted)/dropbasket");
}

// Points XDG_CONFIG_HOME at a private folder for one test.
class AutostartFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.IsValid());
        // Saved before it is overwritten; getenv gives null for an unset variable, which leaves
        // saved_ empty.
        if (const char* value = std::getenv("XDG_CONFIG_HOME"))
            saved_ = value;
        setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (saved_)
            setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // The settings file is state shared by the whole process, and a later test expects an Exec
        // line without --settings.
        SetSettingsFile("");
    }
    fs::path Entry() const { return dir_.Path() / "autostart" / "dropbasket.desktop"; }

    TempFolder dir_;
    // Empty means the variable was not set, which TearDown must tell apart from one set to an
    // empty string.
    std::optional<std::string> saved_;
};

// The expected Exec lines below are written out for the build's own paths, so those must need
// no quoting of their own.
bool IsPlainPath(const std::string& path) { return path.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos; }

TEST_F(AutostartFileTest, OnWritesTheEntryForThisProgramAndOffRemovesIt)
{
    // The link leads to the real path of this test program, which is what the entry must start.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    ASSERT_TRUE(IsPlainPath(exe) && IsPlainPath(dir_.Path().string())) << exe << " " << dir_.Path();
    SetSettingsFile((dir_.Path() / "my basket.ini").string());
    EXPECT_FALSE(IsAutostartOn());
    SetAutostart(true);
    ASSERT_TRUE(fs::is_regular_file(Entry()));
    EXPECT_TRUE(IsAutostartOn());
    EXPECT_EQ(ExecLine(ReadFileBytes(Entry())), exe + " --settings \"" + dir_.Path().string() + "/my basket.ini\"");

    SetAutostart(true);  // again: replaced, still one file
    // Counts the folder's files, so a temporary file left behind by the replacement would show up
    // as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(Entry().parent_path()), fs::directory_iterator()), 1);

    SetAutostart(false);
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_FALSE(IsAutostartOn());
    EXPECT_NO_THROW(SetAutostart(false)) << "removing a missing entry is not an error";
}

TEST_F(AutostartFileTest, WithoutSettingsOptionTheExecIsTheProgramAlone)
{
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    ASSERT_TRUE(IsPlainPath(exe)) << exe;
    SetAutostart(true);
    EXPECT_EQ(ExecLine(ReadFileBytes(Entry())), exe);
}

// The failure must come before anything is written, so that no half-made entry is left to switch
// autostart on.
TEST_F(AutostartFileTest, ASettingsPathItCannotHoldWritesNoEntry)
{
    SetSettingsFile((dir_.Path() / "bad\tname.ini").string());
    EXPECT_THROW(SetAutostart(true), platform::Exception);
    EXPECT_FALSE(IsAutostartOn());
}

TEST_F(AutostartFileTest, AnUnwritableFolderRaises)
{
    // A regular file in the folder's place makes creating it fail for every user, whereas
    // permission bits would not stop root.
    WriteFileBytes(dir_.Path() / "autostart", "a file where the folder should be");
    EXPECT_THROW(SetAutostart(true), platform::Exception);
    EXPECT_FALSE(IsAutostartOn());
}

}  // namespace
