/*
 * Checks how PublishStaged moves what was written into a staging folder to the target folder. The
 * helper Publish runs the whole course: it creates the staging folder and its watch, lets the test
 * write files, waits until the watch has taken them in, and then publishes. What was saved, what
 * was refused and why, and the progress are gathered in an Outcome. After every run the helper
 * also checks that neither the watch nor the staging folder holds anything more.
 */
#include "app/saving/StagedPublish.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "app/saving/CopyControl.h"
#include "app/saving/StagingFolder.h"
#include "app/saving/StagingWatch.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A progress that never cancels and counts the files reported as ended.
class Counting final : public CopyControl {
public:
    bool Cancelled() const override { return false; }
    void Copied(std::uint64_t) override {}
    void FileEnded() override { ++filesEnded; }
    int filesEnded = 0;
};

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// saved holds the full paths in the target folder; notSaved maps a name within the staging folder
// to the reason it was left out.
struct Outcome {
    Published published;
    std::set<std::string> saved;
    std::map<std::string, std::string> notSaved;
    int filesEnded = 0;
};

// Whatever make writes into the staging folder is taken in by the watch, then published;
// taken in, what then is done there.
Outcome Publish(const fs::path& target, const std::function<void(const fs::path&)>& make,
                const std::function<void(const fs::path&)>& then = {})
{
    StagingFolder staging(target.string());
    // The watch starts on the still empty folder, before make writes, so that it can follow
    // everything that appears there.
    StagingWatch watch(staging.Descriptor());
    make(fs::path(staging.Path()));
    // Goes on until 50 ms pass without anything new, which is taken to mean that make's writes
    // have all been seen.
    while (watch.Wait(50ms)) {
    }
    if (then)
        then(fs::path(staging.Path()));
    Outcome outcome;
    Counting progress;
    outcome.published = PublishStaged(
        staging, watch, &progress, [&](const std::string& p) { outcome.saved.insert(p); },
        [&](const std::string& name, const std::string& why) { outcome.notSaved[name] = why; });
    outcome.filesEnded = progress.filesEnded;
    // Moving entries out causes events as well; they have to be read before the watch can be
    // expected to be empty.
    while (watch.Wait(50ms)) {
    }
    EXPECT_TRUE(watch.Empty()) << "what was moved out or removed is forgotten";
    EXPECT_TRUE(staging.Entries().empty());
    return outcome;
}

TEST(StagedPublish, MovesEachEntryOutAndTellsItsFilesAndBytes)
{
    TempFolder target;
    // The name is already taken in the target, so the new a.txt must arrive as a(1).txt and this
    // one must keep its content.
    WriteFileBytes(target.Path() / "a.txt", "mine");
    const Outcome outcome = Publish(target.Path(), [](const fs::path& in) {
        WriteFileBytes(in / "a.txt", "12345");
        fs::create_directories(in / "dir" / "sub");
        WriteFileBytes(in / "dir" / "x.txt", "xx");
        WriteFileBytes(in / "dir" / "sub" / "y.txt", "yyy");
    });
    const std::string t = target.Path().string();
    // A folder is told as one path, without the files in it.
    EXPECT_EQ(outcome.saved, (std::set<std::string>{t + "/a(1).txt", t + "/dir"}));
    EXPECT_TRUE(outcome.notSaved.empty());
    EXPECT_EQ(outcome.published.entries, 2);
    // Entries count only the top level, a.txt and dir. The bytes are those of all files, 5 + 2 + 3
    // = 10, and the files ended are 3.
    EXPECT_EQ(outcome.published.bytes, 10u);
    EXPECT_EQ(outcome.filesEnded, 3);
    EXPECT_FALSE(outcome.published.failed);
    EXPECT_EQ(ReadFileBytes(target.Path() / "a.txt"), "mine");
}

TEST(StagedPublish, AHardLinkArrivesAsAFileOfItsOwnAndWhatIsNoFileIsNamedNotMoved)
{
    // A hard link shares its content with the file outside, so a link moved as it is would let
    // changes on one side show on the other. The link counts below show that each arrives as a
    // separate copy.
    TempFolder target, outside;
    WriteFileBytes(outside.Path() / "theirs.txt", "theirs");
    const Outcome outcome = Publish(
        target.Path(),
        [&](const fs::path& in) {
            fs::create_directory(in / "dir");
            WriteFileBytes(in / "dir" / "own.txt", "own");
            fs::create_hard_link(outside.Path() / "theirs.txt", in / "dir" / "linked.txt");
            ::mkfifo((in / "dir" / "pipe").c_str(), 0600);
            ::mkfifo((in / "alone").c_str(), 0600);
            fs::create_hard_link(outside.Path() / "theirs.txt", in / "top.txt");
            WriteFileBytes(in / "later.txt", "later");
        },
        // A second name given from outside, which the watch does not hear of.
        [&](const fs::path& in) { fs::create_hard_link(in / "later.txt", outside.Path() / "later-link.txt"); });
    // Leaving out the two pipes does not make the whole publish a failure.
    EXPECT_FALSE(outcome.published.failed);
    EXPECT_EQ(Names(target.Path()), (std::set<std::string>{"dir", "later.txt", "top.txt"}));
    // The link added after the watch had settled still exists outside, so a count of 1 means that
    // the target got its own copy.
    EXPECT_EQ(fs::hard_link_count(target.Path() / "later.txt"), 1u);
    EXPECT_EQ(ReadFileBytes(target.Path() / "later.txt"), "later");
    EXPECT_EQ(Names(target.Path() / "dir"), (std::set<std::string>{"linked.txt", "own.txt"}));
    EXPECT_EQ(ReadFileBytes(target.Path() / "dir" / "linked.txt"), "theirs");
    EXPECT_EQ(fs::hard_link_count(target.Path() / "dir" / "linked.txt"), 1u);
    EXPECT_EQ(fs::hard_link_count(target.Path() / "top.txt"), 1u);
    // Back to 1: the links made in the staging folder are gone and none is left in the target.
    EXPECT_EQ(fs::hard_link_count(outside.Path() / "theirs.txt"), 1u);
    std::set<std::string> named;
    for (const auto& [name, why] : outcome.notSaved)
        named.insert(name);
    // An entry inside a folder is named by its path from the staging folder, so the pipe in dir is
    // "dir/pipe".
    EXPECT_EQ(named, (std::set<std::string>{"alone", "dir/pipe"}));
}

}  // namespace
