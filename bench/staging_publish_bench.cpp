// What 100,000 files written into a staging folder cost the drop: while a source writes them,
// the watch takes in their events (against writing the same files with no watch), and at the
// end they are published into the target folder (against `mv` of the same tree). Two trees:
// one folder holding them all, and all of them straight in the staging folder.
//
// build/bench/staging_publish_bench [--files N]
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/saving/StagedPublish.h"
#include "app/saving/StagingFolder.h"
#include "app/saving/StagingWatch.h"
#include "bench/ChildProcess.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void WriteFiles(const fs::path& folder, int files)
{
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        const int fd = ::open((folder / ("f" + std::to_string(i) + ".txt")).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::write(fd, "0123456789", 10) != 10) {
            std::perror("write");
            std::exit(1);
        }
        ::close(fd);
    }
}

struct Run {
    double writeWatched = 0, writeBare = 0, publish = 0, mv = 0;
    int published = 0;
};

// intoFolder: the files go into staging/dir, else straight into the staging folder.
Run Measure(const fs::path& place, int files, bool intoFolder)
{
    Run run;
    const fs::path target = place / "target", bare = place / "bare", mvTarget = place / "mv-target";
    fs::create_directories(target);
    fs::create_directories(mvTarget);
    {
        StagingFolder staging(target.string());
        StagingWatch watch(staging.Descriptor());
        const fs::path into = intoFolder ? fs::path(staging.Path()) / "dir" : fs::path(staging.Path());
        // The source writes on a thread of its own while the drop's thread takes in the events.
        std::atomic<bool> written{false};
        const Clock::time_point start = Clock::now();
        std::thread source([&] {
            WriteFiles(into, files);
            written = true;
        });
        while (!written)
            watch.Wait(20ms);
        while (watch.Wait(0ms)) {
        }
        run.writeWatched = Since(start);
        source.join();

        const Clock::time_point publishing = Clock::now();
        run.published = PublishStaged(staging, watch, nullptr, {}, {}).entries;
        run.publish = Since(publishing);
    }
    // The same tree written with nobody watching, then moved by mv.
    const Clock::time_point start = Clock::now();
    WriteFiles(intoFolder ? bare / "dir" : bare, files);
    run.writeBare = Since(start);
    const Clock::time_point moving = Clock::now();
    if (intoFolder)
        RunToEnd({"mv", (bare / "dir").string(), mvTarget.string()});
    else
        RunToEnd({"find", bare.string(), "-mindepth", "1", "-maxdepth", "1", "-exec", "mv", "-t", mvTarget.string(), "{}", "+"});
    run.mv = Since(moving);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    int files = 100000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::atoi(argv[i + 1]);
    for (const bool intoFolder : {true, false}) {
        char pattern[] = "/tmp/staging-bench-XXXXXX";
        const fs::path place = ::mkdtemp(pattern);
        const Run run = Measure(place, files, intoFolder);
        fs::remove_all(place);
        std::printf("%d files %s: written while watched %.0f ms, unwatched %.0f ms: %.2f x; "
                    "published (%d entries) %.0f ms, mv %.0f ms: %.2f x\n",
                    files, intoFolder ? "in one folder" : "straight in the staging folder", run.writeWatched * 1000,
                    run.writeBare * 1000, run.writeWatched / run.writeBare, run.published, run.publish * 1000,
                    run.mv * 1000, run.publish / run.mv);
    }
}
