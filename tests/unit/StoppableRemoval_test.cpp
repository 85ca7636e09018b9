// Removing a tree through descriptors, as long as the caller can wait.
#include "platform/posix/StoppableRemoval.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct RemovalCase {
    const char* name;
    int entries;  // removals allowed before stop() turns true; -1: never
    // Both the expected return value and whether the tree's own name has gone from the disk.
    bool gone;
};

class RemoveTree : public ::testing::TestWithParam<RemovalCase> {};

// A tree with a read-only folder and a link to a folder outside it, which keeps all it holds.
TEST_P(RemoveTree, RemovesUntilStoppedFollowingNoLink)
{
    // The tree lies inside place, so that its parent can be opened and the tree named relative to
    // it.
    TempFolder place, outside;
    const fs::path tree = place.Path() / "tree";
    fs::create_directories(tree / "locked" / "deeper");
    WriteFileBytes(tree / "locked" / "deeper" / "x", "x");
    for (int i = 0; i < 10; ++i)
        WriteFileBytes(tree / ("f" + std::to_string(i)), "f");
    WriteFileBytes(outside.Path() / "keep.txt", "keep");
    fs::create_directory_symlink(outside.Path(), tree / "link");
    // Without write permission on locked, an ordinary user cannot delete deeper from it, so the
    // removal has to change the mode first. Set last, because making the contents needs that
    // permission too.
    ASSERT_EQ(::chmod((tree / "locked").c_str(), 0500), 0);
    const int dir = ::open(place.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);

    int asked = 0;
    // With -1 the first condition is false and nothing is counted, so it never stops. With 4,
    // questions one to four answer false and the fifth true.
    const bool gone =
        platform::RemoveTreeUnlessStopped(dir, "tree", [&] { return GetParam().entries >= 0 && ++asked > GetParam().entries; });
    ::close(dir);

    EXPECT_EQ(gone, GetParam().gone);
    EXPECT_EQ(fs::exists(fs::symlink_status(tree)), !GetParam().gone);
    EXPECT_EQ(ReadFileBytes(outside.Path() / "keep.txt"), "keep");
    if (GetParam().entries > 0) {
        std::size_t left = 0;
        // The iterator counts the link but does not enter it. The full tree has 14 entries: ten
        // files, the link, locked, deeper and x.
        for (auto it = fs::recursive_directory_iterator(tree); it != fs::recursive_directory_iterator(); ++it)
            ++left;
        EXPECT_LT(left, 14u) << "removed until stopped";
        EXPECT_GT(left, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, RemoveTree,
                         ::testing::Values(RemovalCase{"NeverStopped", -1, true}, RemovalCase{"StoppedAtOnce", 0, false},
                                           RemovalCase{"StoppedPartWay", 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
