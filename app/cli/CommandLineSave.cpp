#include "app/cli/CommandLineSave.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <string>

#include "app/cli/PrintablePath.h"
#include "app/saving/DropQueue.h"
#include "app/saving/DropRecording.h"
#include "platform/winapi/MessageBox.h"
#include "platform/posix/HiddenTemporary.h"
#include "platform/posix/TerminationSignals.h"

namespace {

constexpr auto kShowAfter = std::chrono::seconds(1);
constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr auto kRedraw = std::chrono::milliseconds(250);

volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t saving = 0;
volatile std::sig_atomic_t forced = 0;  // the second signal, during a save
struct sigaction previous[std::size(platform::TerminationSignals)] {};

// A save that does not stop on the first signal is left at the second: a file still being
// written is published only when whole, and a folder being filled is removed by the saving
// loop before it ends the program, so nothing partial stays behind.
void OnSignal(int sig)
{
    if (!caught) {
        caught = sig;
    } else if (saving) {
        forced = sig;
    } else {
        ::_exit(128 + sig);
    }
}

struct CommandLineSaveResult {
    DropOutcome outcome;
    int signal = 0;  // the signal that cancelled the save; 0 for none
};

// The progress line on standard error, drawn over itself; cleared before anything else prints.
class ProgressLine {
public:
    explicit ProgressLine(bool terminal) : terminal_(terminal) {}

    void Draw(const SaveProgress& progress)
    {
        if (!terminal_ || progress.running < kShowAfter)
            return;
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "\r%s\x1b[K", SaveProgressText(progress).c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    template <typename F>
    void Clear(F&& then)
    {
        std::lock_guard lock(mutex_);
        if (shown_) {
            std::fputs("\r\x1b[K", stderr);
            std::fflush(stderr);
            shown_ = false;
        }
        then();
    }

private:
    const bool terminal_;
    std::mutex mutex_;
    bool shown_ = false;
};

// onFileSaved runs for each file written, with the progress line out of its way.
CommandLineSaveResult SaveFromCommandLine(DropSnapshot drop, const std::function<void(const std::string&)>& onFileSaved)
{
    CommandLineSaveResult result;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    ProgressLine line(terminal);
    std::promise<DropOutcome> done;
    std::future<DropOutcome> outcome = done.get_future();
    // Only a terminal shows the progress line, and only it needs the totals.
    DropQueue queue([&done](DropOutcome o) { done.set_value(std::move(o)); }, terminal);
    const std::string history = HistoryFileName();
    DropRecorder recorder(queue, history, false, [&line, &history](const std::string& aside) {
        line.Clear([&] { std::fprintf(stderr, "dropbasket: %s\n", SetAsideMessage(history, aside).c_str()); });
    });
    recorder.SetKept(HistoryKept());
    queue.Add(std::move(drop), [&](const std::string& path) { line.Clear([&] { onFileSaved(path); }); });

    auto drawn = std::chrono::steady_clock::now();
    saving = 1;
    for (;;) {
        // A signal caught while the drop was gathered cancels before anything is written.
        if (caught && !result.signal) {
            result.signal = caught;
            queue.Cancel();
        }
        if (forced) {
            // Cancelled first, so the worker adds nothing to a folder being removed.
            queue.Cancel();
            platform::RemoveHiddenFoldersInProgress();
            ::_exit(128 + forced);
        }
        if (outcome.wait_for(kPoll) == std::future_status::ready)
            break;
        if (std::chrono::steady_clock::now() - drawn >= kRedraw) {
            line.Draw(queue.Progress());
            drawn = std::chrono::steady_clock::now();
        }
    }
    saving = 0;
    line.Clear([] {});
    result.outcome = outcome.get();
    if (caught && !result.signal)
        result.signal = caught;
    return result;
}

}  // namespace

CommandLineSignals::CommandLineSignals()
{
    caught = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(platform::TerminationSignals); ++i)
        ::sigaction(platform::TerminationSignals[i], &action, &previous[i]);
}

CommandLineSignals::~CommandLineSignals()
{
    for (std::size_t i = 0; i < std::size(platform::TerminationSignals); ++i)
        ::sigaction(platform::TerminationSignals[i], &previous[i], nullptr);
}

int CommandLineSignals::Caught() { return caught; }

int SaveAndReport(const std::string& command, DropSnapshot drop)
{
    int written = 0;
    const CommandLineSaveResult result = SaveFromCommandLine(std::move(drop), [&](const std::string& path) {
        std::printf("%s\n", PathFor(STDOUT_FILENO, path).c_str());
        std::fflush(stdout);
        ++written;
    });
    // A box is how a step reports what it could not save; the drop then is not complete.
    int failures = 0;
    for (const platform::RaisedBox& box : result.outcome.boxes) {
        if ((box.type & MB_ICONMASK) == MB_ICONERROR)
            ++failures;
        MessageBoxA(nullptr, box.text.c_str(), box.caption.c_str(), box.type);
    }
    if (result.signal) {
        std::fprintf(stderr, "%s: cancelled\n", command.c_str());
        return 128 + result.signal;
    }
    for (const auto& [path, reason] : result.outcome.notSaved) {
        std::fprintf(stderr, "%s: not saved: %s (%s)\n", command.c_str(), PathFor(STDERR_FILENO, path).c_str(),
                     reason.c_str());
        ++failures;
    }
    if (!result.outcome.failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", command.c_str(), result.outcome.failure.c_str());
        return 1;
    }
    if (written == 0) {
        std::fprintf(stderr, "%s: nothing was saved\n", command.c_str());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
