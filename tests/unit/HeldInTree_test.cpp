/*
 * Checks when a folder tree counts as in use: through a file open for writing, an open folder or a
 * process working inside it. Look records the device and inode numbers of a real tree, and Held
 * hands them to HeldInTree as a lookup. As that record is a snapshot, each test builds its tree
 * first, then opens, closes or enters things and asks again.
 */
#include "app/saving/HeldInTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct Tree {
    dev_t device = 0;
    std::set<ino_t> files, folders;
};

Tree Look(const fs::path& root)
{
    Tree tree;
    struct stat st;
    ::stat(root.c_str(), &st);
    tree.device = st.st_dev;
    // The iterator below lists only what lies under the root, so the root itself is added here.
    tree.folders.insert(st.st_ino);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        ::lstat(entry.path().c_str(), &st);
        (S_ISDIR(st.st_mode) ? tree.folders : tree.files).insert(st.st_ino);
    }
    return tree;
}

// own lists the caller's descriptors, which must not count as holding the tree.
bool Held(const Tree& tree, std::vector<int> own = {})
{
    return HeldInTree({tree.device,
                       [&](ino_t inode, bool folder) { return (folder ? tree.folders : tree.files).count(inode) > 0; },
                       std::move(own)});
}

// A child process that holds what it is given until it is ended.
class Holder {
public:
    // The child writes its byte only after chdir, so once the constructor returns it is in the
    // folder. If chdir fails, the child exits, the pipe has no writer left and the read gives 0
    // instead of blocking.
    explicit Holder(const fs::path& workingFolder)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(workingFolder.c_str()) != 0)
                ::_exit(1);
            ::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char c;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
    }
    // Waiting after the kill makes sure the process has let go of its folder before the next
    // check.
    ~Holder()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

TEST(HeldInTree, AFileOpenForWritingCountsWhateverPathItWasOpenedBy)
{
    TempFolder place;
    fs::create_directories(place.Path() / "real" / "dir");
    fs::create_directory_symlink(place.Path() / "real", place.Path() / "link");
    // The stream is a temporary, closed at the end of this statement, so the first check finds
    // nothing open.
    std::ofstream(place.Path() / "real" / "dir" / "f.txt") << "f";
    const Tree tree = Look(place.Path() / "real");
    EXPECT_FALSE(Held(tree));
    {
        std::ofstream open(place.Path() / "link" / "dir" / "f.txt", std::ios::app);
        EXPECT_TRUE(Held(tree));
    }
    {
        std::ifstream reading(place.Path() / "link" / "dir" / "f.txt");
        EXPECT_FALSE(Held(tree));
    }
}

TEST(HeldInTree, AFolderOpenCountsExceptTheCallersOwn)
{
    TempFolder place;
    fs::create_directory(place.Path() / "dir");
    const Tree tree = Look(place.Path());
    const int own = ::open(place.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_FALSE(Held(tree, {own}));
    const int other = ::open((place.Path() / "dir").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The caller's own descriptor is still open and still excused, so only the second one can make
    // this true.
    EXPECT_TRUE(Held(tree, {own}));
    ::close(other);
    ::close(own);
}

TEST(HeldInTree, AnotherProcessWorkingInAFolderOfTheTreeCounts)
{
    TempFolder place, elsewhere;
    fs::create_directory(place.Path() / "dir");
    const Tree tree = Look(place.Path());
    {
        Holder working(place.Path() / "dir");
        EXPECT_TRUE(Held(tree));
    }
    Holder away(elsewhere.Path());
    EXPECT_FALSE(Held(tree));
}

}  // namespace
