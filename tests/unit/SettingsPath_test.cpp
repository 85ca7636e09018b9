// Where the settings file lives: the rule for any executable and environment, installed programs,
// and a file named on the command line.
#include "settings/SettingsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Checks how the settings file is chosen. ChooseSettingsFile is given everything it decides on as
// arguments, so its cases need no real folders or environment; SettingsBesideExecutable is checked
// the same way for installed and uninstalled programs. The last test uses the process-wide setting
// behind SetSettingsFile.
struct PathCase {
    const char* name;
    std::string overrideFile, exe;
    bool writable;
    std::string xdg, home, expected;
};

class SettingsLocation : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsLocation, Chooses)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(ChooseSettingsFile(c.overrideFile, c.exe, c.writable, c.xdg, c.home), c.expected);
}

// An override wins over everything. Next comes a writable program folder, where the last extension
// is replaced: drop.basket gives drop.ini. Otherwise an absolute xdg folder is used, and a
// relative one such as "cfg" gives way to .config under home.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsLocation,
    ::testing::Values(
        PathCase{"beside_the_executable", "", "/opt/db/dropbasket", true, "/x", "/h", "/opt/db/dropbasket.ini"},
        PathCase{"extension_replaced", "", "/opt/db/drop.basket", true, "", "/h", "/opt/db/drop.ini"},
        PathCase{"folder_not_writable", "", "/usr/bin/dropbasket", false, "/cfg", "/h", "/cfg/dropbasket/dropbasket.ini"},
        PathCase{"relative_xdg_ignored", "", "/usr/bin/dropbasket", false, "cfg", "/h", "/h/.config/dropbasket/dropbasket.ini"},
        PathCase{"override_wins", "/tmp/my.ini", "/opt/db/dropbasket", true, "", "/h", "/tmp/my.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

struct InstalledCase {
    const char* name;
    std::string exe;
    bool writable, beside;
};

class SettingsOfInstalledProgram : public ::testing::TestWithParam<InstalledCase> {};

TEST_P(SettingsOfInstalledProgram, StayPerUserEvenWhereTheFolderIsWritable)
{
    EXPECT_EQ(SettingsBesideExecutable(GetParam().exe, GetParam().writable), GetParam().beside);
}

// A writable folder is needed but not enough: both bin folders are refused although they are
// writable, and the build folder is refused once it is read-only.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsOfInstalledProgram,
    ::testing::Values(
        InstalledCase{"build_folder", "/src/build/app/dropbasket", true, true},
        InstalledCase{"build_folder_read_only", "/src/build/app/dropbasket", false, false},
        InstalledCase{"usr_bin_as_root", "/usr/bin/dropbasket", true, false},
        InstalledCase{"user_prefix", "/home/u/.local/bin/dropbasket", true, false},
        InstalledCase{"unknown_executable", "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLocationOverride, RelativeFileBecomesAFullPath)
{
    SetSettingsFile("some.ini");
    // The name is resolved against the current folder.
    EXPECT_EQ(SettingsFileName(), (fs::current_path() / "some.ini").string());
    EXPECT_TRUE(SettingsFileGiven());
    // The setting outlasts the test, so the file is taken back here and does not reach tests run
    // later.
    SetSettingsFile("");
    EXPECT_FALSE(SettingsFileGiven());
}

}  // namespace
