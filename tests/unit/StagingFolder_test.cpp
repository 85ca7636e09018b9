#include "app/saving/StagingFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "support/InheritedDescriptors.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(StagingFolder, IsAPrivateFolderInsideTheTargetAndGoesWithItsContents)
{
    TempFolder target;
    std::string path;
    {
        StagingFolder staging(target.Path().string());
        path = staging.Path();
        EXPECT_EQ(fs::path(path).parent_path(), target.Path());
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        Write(fs::path(path) / "sub" / "half.txt", "half");
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Names(target.Path()).empty());
}

TEST(StagingFolder, ItsLockPassesToNoProgramStartedWhileItLives)
{
    TempFolder target;
    const std::set<std::string> before = DescriptorsAStartedProgramGets();
    StagingFolder staging(target.Path().string());
    EXPECT_EQ(DescriptorsAStartedProgramGets(), before);
}

TEST(StagingFolder, MovesEntriesOutUnderFreeNamesFoldersWholeNeverOverwriting)
{
    TempFolder target;
    Write(target.Path() / "a1.txt", "old");
    Write(target.Path() / "dir" / "keep.txt", "kept");
    StagingFolder staging(target.Path().string());
    Write(fs::path(staging.Path()) / "a1.txt", "new");
    Write(fs::path(staging.Path()) / "dir" / "inner" / "x.txt", "x");
    Write(fs::path(staging.Path()) / "b.txt", "b");
    const std::string before = staging.Look().fingerprint;

    std::set<std::string> moved;
    const int count = staging.MoveEntriesOut([&](const std::string& p) { moved.insert(p); },
                                             [](const std::string& p, const std::string&) { ADD_FAILURE() << p; });

    EXPECT_EQ(count, 3);
    const std::string t = target.Path().string();
    EXPECT_EQ(moved, (std::set<std::string>{t + "/a1(1).txt", t + "/dir(1)", t + "/b.txt"}));
    EXPECT_EQ(ReadFileBytes(target.Path() / "a1.txt"), "old");
    EXPECT_EQ(ReadFileBytes(target.Path() / "a1(1).txt"), "new");
    EXPECT_EQ(ReadFileBytes(target.Path() / "dir" / "keep.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(target.Path() / "dir(1)" / "inner" / "x.txt"), "x");
    EXPECT_TRUE(staging.Empty());
    EXPECT_NE(staging.Look().fingerprint, before);
}

TEST(StagingFolder, FingerprintChangesWhileAFileIsWrittenOrItsModeSetAndAFolderIsTold)
{
    TempFolder target;
    StagingFolder staging(target.Path().string());
    EXPECT_TRUE(staging.Empty());
    const std::string empty = staging.Look().fingerprint;
    Write(fs::path(staging.Path()) / "f", "1");
    const std::string one = staging.Look().fingerprint;
    Write(fs::path(staging.Path()) / "f", "12");
    EXPECT_NE(empty, one);
    const std::string two = staging.Look().fingerprint;
    EXPECT_NE(one, two);
    // The file's times keep a clock tick of a few milliseconds; a mode set later shows too.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::permissions(fs::path(staging.Path()) / "f", fs::perms::owner_read);
    EXPECT_NE(two, staging.Look().fingerprint);
    EXPECT_FALSE(staging.Empty());
    EXPECT_FALSE(staging.HoldsFolder());
    fs::create_directory(fs::path(staging.Path()) / "sub");
    EXPECT_TRUE(staging.HoldsFolder());
}

TEST(StagingFolder, KnowsWhileAFileInsideIsHeldOpen)
{
    TempFolder target;
    StagingFolder staging(target.Path().string());
    Write(fs::path(staging.Path()) / "closed.txt", "done");
    EXPECT_FALSE(staging.HeldOpen());
    fs::create_directory(fs::path(staging.Path()) / "sub");
    {
        std::ofstream open(fs::path(staging.Path()) / "sub" / "open.txt");
        EXPECT_TRUE(staging.HeldOpen());
    }
    EXPECT_FALSE(staging.HeldOpen());
}

TEST(StagingFolder, AStartRemovesOnlyFoldersNoRunningBasketHolds)
{
    TempFolder target;
    StagingFolder used(target.Path().string());
    Write(fs::path(used.Path()) / "busy.txt", "busy");
    // What a crash leaves: a staging folder whose lock died with its process.
    const fs::path left = target.Path() / ".dropbasket-staging-left01";
    Write(left / "member.txt", "m");
    Write(target.Path() / "mine.txt", "mine");

    RemoveLeftStagingFolders(target.Path().string());

    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(fs::path(used.Path()) / "busy.txt"));
    EXPECT_TRUE(fs::exists(target.Path() / "mine.txt"));
}

}  // namespace
