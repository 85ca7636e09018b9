#include "app/cli/CommandLineSave.h"

#include "platform/TerminationSignals.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <future>
#include <mutex>

namespace {

constexpr auto kShowAfter = std::chrono::seconds(1);
constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr auto kRedraw = std::chrono::milliseconds(250);

volatile std::sig_atomic_t caught = 0;

void OnSignal(int sig) { caught = sig; }

// Catches the signals for its lifetime; the previous handlers come back afterwards.
class CaughtSignals {
public:
    CaughtSignals()
    {
        caught = 0;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(platform::TerminationSignals); ++i)
            ::sigaction(platform::TerminationSignals[i], &action, &previous_[i]);
    }
    ~CaughtSignals()
    {
        for (std::size_t i = 0; i < std::size(platform::TerminationSignals); ++i)
            ::sigaction(platform::TerminationSignals[i], &previous_[i], nullptr);
    }
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;

private:
    struct sigaction previous_[std::size(platform::TerminationSignals)] {};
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

}  // namespace

CommandLineSaveResult SaveFromCommandLine(DropSnapshot drop, const std::function<void(const std::string&)>& onFileSaved)
{
    CommandLineSaveResult result;
    ProgressLine line(::isatty(STDERR_FILENO) == 1);
    std::promise<DropOutcome> done;
    std::future<DropOutcome> outcome = done.get_future();
    const CaughtSignals catching;
    DropQueue queue([&done](DropOutcome o) { done.set_value(std::move(o)); });
    queue.Add(std::move(drop), [&](const std::string& path) { line.Clear([&] { onFileSaved(path); }); });

    auto drawn = std::chrono::steady_clock::now();
    while (outcome.wait_for(kPoll) != std::future_status::ready) {
        if (caught && !result.signal) {
            result.signal = caught;
            queue.Cancel();
        }
        if (std::chrono::steady_clock::now() - drawn >= kRedraw) {
            line.Draw(queue.Progress());
            drawn = std::chrono::steady_clock::now();
        }
    }
    line.Clear([] {});
    result.outcome = outcome.get();
    if (caught && !result.signal)
        result.signal = caught;
    return result;
}
