// Whether what a folder left behind is wholly this user's.
#include "platform/posix/OwnTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct OwnCase {
    const char* name;
    const char* foreign;  // the path inside the tree given to another user; nullptr: none
    bool owned;
};

class OwnedWhole : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OwnedWhole, TellsWhetherAnythingInsideIsAnotherUsers)
{
    if (GetParam().foreign && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempFolder place, outside;
    const fs::path tree = place.Path() / "tree";
    fs::create_directories(tree / "a" / "b");
    WriteFileBytes(tree / "top.txt", "t");
    WriteFileBytes(tree / "a" / "b" / "deep.txt", "d");
    // A link is looked at, not followed: what it leads to is not the tree's.
    WriteFileBytes(outside.Path() / "theirs.txt", "x");
    if (::geteuid() == 0)
        ASSERT_EQ(::chown((outside.Path() / "theirs.txt").c_str(), 65534, 65534), 0);
    fs::create_directory_symlink(outside.Path(), tree / "link");
    if (GetParam().foreign)
        ASSERT_EQ(::lchown((tree / GetParam().foreign).c_str(), 65534, 65534), 0);
    const int fd = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(platform::OwnedWhole(fd), GetParam().owned);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Trees, OwnedWhole,
                         ::testing::Values(OwnCase{"AllMine", nullptr, true}, OwnCase{"TheFolderItself", ".", false},
                                           OwnCase{"AFileAtTheTop", "top.txt", false},
                                           OwnCase{"AFileDeepDown", "a/b/deep.txt", false},
                                           OwnCase{"AFolderInside", "a/b", false}, OwnCase{"ALink", "link", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
