// The first start's target: the download folder as user-dirs.dirs names it.
#include "settings/FirstTarget.h"

#include <gtest/gtest.h>

namespace {

// what labels a failure, userDirs is the file's content rather than its path, and folder is the
// expected answer for the home /home/u.
struct Case {
    const char* what;
    const char* userDirs;
    const char* folder;
};

TEST(FirstTarget, DownloadFolderFollowsTheUserDirsFile)
{
    // Where no usable setting is found, the answer falls back to the home folder itself. With two
    // valid lines the later one wins, so a then b gives /home/u/b. The escaped quote must not end
    // the value: it becomes part of the folder's name.
    const Case cases[] = {
        {"the $HOME form", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/u/Downloads"},
        {"an absolute folder", "XDG_DOWNLOAD_DIR=\"/data/下载\"\n", "/data/下载"},
        {"no file", "", "/home/u"},
        {"other folders only", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u"},
        {"a comment is no setting", "# XDG_DOWNLOAD_DIR=\"$HOME/x\"\n", "/home/u"},
        {"$HOME alone is the home", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/u"},
        {"a relative value is not meant", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", "/home/u"},
        {"$HOMEX is no $HOME", "XDG_DOWNLOAD_DIR=\"$HOMEX/a\"\n", "/home/u"},
        {"escaped quote kept", "XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"\n", "/home/u/a\"b"},
        {"unclosed quote ignored", "XDG_DOWNLOAD_DIR=\"$HOME/a\n", "/home/u"},
        {"the last one counts", "XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"leading blanks", "  XDG_DOWNLOAD_DIR=\"$HOME/c\"\n", "/home/u/c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadFolderIn(c.userDirs, "/home/u"), c.folder) << c.what;
}

TEST(FirstTarget, TheTargetHasTheItemDialogsDefaults)
{
    const TargetItem target = FirstStartTarget("下载");
    EXPECT_EQ(target.Name, "下载");
    EXPECT_EQ(target.Type, 0);
    EXPECT_EQ(target.Info, "");
    // The folder depends on the machine and user running the test, so only its presence can be
    // checked.
    EXPECT_FALSE(target.Path.empty());
}

}  // namespace
