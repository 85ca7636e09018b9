// One basket per settings file: the key, the private folder, and a later start telling the first.
#include "app/SingleInstance.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "support/WaitUntil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;

namespace {

// The key must depend on which file is meant, not on how its path is written; otherwise two starts
// on one settings file would each run a basket.
TEST(SingleInstance, OneFileByAnyNameHasOneKey)
{
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    fs::create_directories(root / "sub");
    std::ofstream(root / "a.ini") << "[Targets]\n";
    fs::create_symlink(root / "a.ini", root / "link.ini");
    const std::string key = InstanceKey((root / "a.ini").string());
    EXPECT_EQ(InstanceKey((root / "link.ini").string()), key) << "a symbolic link";
    EXPECT_EQ(InstanceKey((root / "sub" / ".." / "a.ini").string()), key) << "a path through ..";
    // b.ini was never created: a settings file that does not exist yet has a key too.
    EXPECT_NE(InstanceKey((root / "b.ini").string()), key) << "another file";
    EXPECT_EQ(key.size(), 32u);
}

TEST(SingleInstance, ThePrivateFolderIsTheUsersOwnOnly)
{
    // The same folder is tried with different modes and owners. It is accepted only as an absolute
    // path, with mode 0700 and belonging to the given user.
    QTemporaryDir dir;
    const std::string own = dir.path().toStdString() + "/run";
    ::mkdir(own.c_str(), 0700);
    EXPECT_EQ(PrivateRuntimeFolder(own, ::getuid()), own);
    ::chmod(own.c_str(), 0750);
    EXPECT_NE(PrivateRuntimeFolder(own, ::getuid()), own) << "open to the group";
    ::chmod(own.c_str(), 0700);
    // Asking on behalf of another user id takes the place of a folder owned by someone else, which
    // a test could not create without root.
    EXPECT_NE(PrivateRuntimeFolder(own, ::getuid() + 1), own) << "another user's";
    EXPECT_NE(PrivateRuntimeFolder("run", ::getuid()), "run") << "a relative name";
    EXPECT_EQ(PrivateRuntimeFolder("", ::getuid()), "/tmp/dropbasket-" + std::to_string(::getuid()));
}

TEST(SingleInstance, ALaterStartOnTheSameFileTellsTheFirst)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string settings = folder + "/a.ini";
    int notices = 0;
    SingleInstance first;
    ASSERT_EQ(first.ClaimOrTell(settings, folder, [&] { ++notices; }), SingleInstance::Claim::First);

    // The later start blocks while it waits; the first answers from this thread's loop.
    auto later = std::async(std::launch::async, [&] {
        // Lives only inside the task, while first keeps its claim in the outer scope throughout.
        SingleInstance second;
        return second.ClaimOrTell(settings, folder, [] {});
    });
    // Waits by polling so that this thread's event loop keeps running. Calling get() at once would
    // block the thread, and first could not answer the later start.
    WAIT_UNTIL(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
    EXPECT_EQ(later.get(), SingleInstance::Claim::Told);
    EXPECT_EQ(notices, 1);

    // Uses the same private folder while first still holds its claim, so only the settings file
    // tells the two apart.
    SingleInstance other;
    EXPECT_EQ(other.ClaimOrTell(folder + "/b.ini", folder, [] {}), SingleInstance::Claim::First)
        << "another settings file runs its own basket";
}

}  // namespace
