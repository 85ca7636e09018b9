// The settings the basket keeps in memory, read from and written to the settings file.
#include "settings/BasketSettings.h"

#include "settings/SettingsPath.h"
#include "support/TempFolder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The tests redirect the settings file into a temporary folder of their own before any Load or
// Save, and set the path back to "" afterwards. Nothing creates the file beforehand, so a test
// starts without one and checks either the members after Load or the raw bytes after Save.
class BasketSettingsFile : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsFile(path.string()); }
    void TearDown() override { SetSettingsFile(""); }

    QTemporaryDir dir;
    // Built from dir, so it must stay declared after dir: members are initialised in the order of
    // their declaration.
    fs::path path = fs::path(dir.path().toStdString()) / "dropbasket.ini";
};

TEST_F(BasketSettingsFile, WithoutAFileEverythingHasItsDefault)
{
    BasketSettings settings;
    // Load has to clear the row and reset CurTarget. Starting from a stale row and a 4 makes the
    // test fail if Load returns early and leaves the members alone when no file exists.
    settings.Targets.push_back({"stale", "/", 0, ""});
    settings.Options.CurTarget = 4;
    settings.Load();

    EXPECT_TRUE(settings.Targets.empty());
    EXPECT_EQ(settings.Options.Opacity, "192");
    EXPECT_TRUE(settings.Options.NoTaskBar);
    EXPECT_EQ(settings.Options.PosLeft, 200);
    EXPECT_EQ(settings.Options.PosTop, 100);
    EXPECT_EQ(settings.Options.CurTarget, 0);
    EXPECT_FALSE(settings.Options.Notify) << "notifications are asked for, never imposed";
    EXPECT_FALSE(fs::exists(path)) << "loading never creates the file";
}

TEST_F(BasketSettingsFile, LoadReadsBackWhatSaveWrote)
{
    BasketSettings saved;
    // A GBK name and bytes that are no text in any code page.
    saved.Targets = {{"\xCA\xD5\xBC\xAF", "/home/u/\xff\xfe", 1, "TU"}, {"Notes", ".", 0, ""}, {"Odd", "/o", 7, "U"}};
    // The values differ from the defaults checked in the test above, so an option that Save or
    // Load skipped would show up.
    saved.Options = {"$80", false, -30, 2000, 2, true};
    saved.Save();

    BasketSettings loaded;
    loaded.Load();
    ASSERT_EQ(loaded.Targets.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.Targets[i].Name, saved.Targets[i].Name) << i;
        EXPECT_EQ(loaded.Targets[i].Path, saved.Targets[i].Path) << i;
        EXPECT_EQ(loaded.Targets[i].Type, saved.Targets[i].Type) << i;
        EXPECT_EQ(loaded.Targets[i].Info, saved.Targets[i].Info) << i;
    }
    EXPECT_EQ(loaded.Options.Opacity, "$80");
    EXPECT_FALSE(loaded.Options.NoTaskBar);
    EXPECT_EQ(loaded.Options.PosLeft, -30);
    EXPECT_EQ(loaded.Options.PosTop, 2000);
    EXPECT_EQ(loaded.Options.CurTarget, 2);
    EXPECT_TRUE(loaded.Options.Notify);

    StringList names;
    loaded.GetTargetNames(names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2].String, "Odd");
    // The Object slot carries the row number, here 2, and not the row's Type, which is 7.
    EXPECT_EQ(names[2].Object, 2);
}

TEST_F(BasketSettingsFile, NotifyIsWrittenOnceItHasBeenOn)
{
    BasketSettings settings;
    settings.Save();
    EXPECT_EQ(ReadFileBytes(path.string()).find("Notify"), std::string::npos) << "a file without it stays as it was";
    settings.Options.Notify = true;
    settings.Save();
    EXPECT_NE(ReadFileBytes(path.string()).find("Notify=1\r\n"), std::string::npos);
    settings.Options.Notify = false;
    settings.Save();
    EXPECT_NE(ReadFileBytes(path.string()).find("Notify=0\r\n"), std::string::npos) << "switched off, it stays off";
    settings.Load();
    EXPECT_FALSE(settings.Options.Notify);
}

}  // namespace
