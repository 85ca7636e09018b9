// The sweep at start: staging folders and killed saves' hidden temporaries, off the caller's thread.
#include "app/saving/StartSweep.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/posix/HiddenTemporary.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Each target folder holds a killed save's file and half-built folder, a staging folder a crashed
// basket left with a member in it, and a folder a drop begun meanwhile is filling.
TEST(StartSweep, TakesWhatEarlierRunsLeftInEveryTargetAndLeavesADropBegunMeanwhile)
{
    TempFolder first, second;
    std::vector<int> filling;
    for (const fs::path& target : {first.Path(), second.Path()}) {
        WriteFileBytes(target / ".dropbasket-partial-00000000000000aa", "half");
        fs::create_directories(target / ".dropbasket-partial-00000000000000bb" / "dir");
        WriteFileBytes(target / ".dropbasket-partial-00000000000000bb" / "dir" / "x", "x");
        fs::create_directory(target / ".dropbasket-staging-00000000000000cc");
        fs::permissions(target / ".dropbasket-staging-00000000000000cc", fs::perms::owner_all);
        WriteFileBytes(target / ".dropbasket-staging-00000000000000cc" / "member.txt", "written by the source");
        const int dir = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir, 0);
        std::string name;
        filling.push_back(platform::CreateHiddenFolder(dir, name));
        ASSERT_GE(filling.back(), 0);
        ::close(dir);
    }

    SweepLeftoversAside({first.Path().string(), second.Path().string()});
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));

    for (const fs::path& target : {first.Path(), second.Path()}) {
        SCOPED_TRACE(target.string());
        std::set<std::string> names = Names(target);
        EXPECT_EQ(names.erase("member.txt"), 1u);
        ASSERT_EQ(names.size(), 1u) << "only the folder being filled is left";
        EXPECT_EQ(names.begin()->rfind(".dropbasket-partial-", 0), 0u);
        EXPECT_NE(*names.begin(), ".dropbasket-partial-00000000000000aa");
        EXPECT_NE(*names.begin(), ".dropbasket-partial-00000000000000bb");
        EXPECT_EQ(ReadFileBytes(target / "member.txt"), "written by the source");
    }
    for (const int fd : filling)
        ::close(fd);
}

}  // namespace
