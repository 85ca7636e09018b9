#include "app/cli/TextDrop.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "app/cli/DropOptions.h"
#include "app/cli/PrintablePath.h"
#include "app/history/PendingDrops.h"
#include "app/saving/DropSteps.h"
#include "app/saving/HistoryPlace.h"
#include "settings/BasketSettings.h"
#include "settings/SettingsPath.h"
#include "app/saving/SavedPaths.h"
#include "app/saving/TextFile.h"
#include "platform/posix/HiddenTemporary.h"
#include "platform/posix/TerminationSignals.h"

namespace {

// The termination signal that came while they were held; 0 for none.
int PendingSignal()
{
    sigset_t pending;
    sigpending(&pending);
    for (const int sig : platform::TerminationSignals)
        if (sigismember(&pending, sig) == 1)
            return sig;
    return 0;
}

int Cancelled(int sig)
{
    std::fputs("dropbasket drop: cancelled\n", stderr);
    return 128 + sig;
}

}  // namespace

std::optional<int> RunTextDrop(int argc, char** argv, TakeInHistory takeIn)
{
    DropOptions options;
    try {
        options = ParseDropOptions(argc, argv);
    } catch (const UsageError&) {
        return std::nullopt;
    }
    // Standard input may take long to read; the full command can be cancelled meanwhile.
    if (!options.text || *options.text == "-" || options.textFile || options.url || options.htmlFile ||
        options.htmlFormatFile || !options.files.empty())
        return std::nullopt;

    // A signal is held until the drop has been saved and told, as the full command holds it for
    // the save; it then cancels, with the same status. Nothing is ever half written: a file gets
    // its name only when whole.
    sigset_t termination, previous;
    sigemptyset(&termination);
    for (const int sig : platform::TerminationSignals)
        sigaddset(&termination, sig);
    sigprocmask(SIG_BLOCK, &termination, &previous);
    try {
        // The settings are read once, for the target and for whether the history is kept.
        SetSettingsFile(options.settings);
        BasketSettings settings;
        settings.Load();
        const std::optional<TargetItem> target =
            options.to ? options.Target() : LoadedTarget(settings, options.targetRow);
        if (!target) {
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            return std::nullopt;  // the full command tells there is no target
        }
        if (const int sig = PendingSignal())
            return Cancelled(sig);
        if (const int fd = ::open(target->Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
            platform::SweepHiddenTemporaries(fd);
            ::close(fd);
        }
        std::optional<std::string> saved;
        std::string failure;
        try {
            if (StepsFor(TMDropTypes{dtText, dtUnicodeText}, *target).text)
                saved = WriteTextFile(SaveFolder(*target), *options.text);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (saved) {
            std::printf("%s\n", PathFor(STDOUT_FILENO, *saved).c_str());
            std::fflush(stdout);
            if (settings.Options.KeepHistory) {
                const std::string file = HistoryFileName();
                if (AppendPendingDrop(file, RecordOfSaved(*target, {*saved}, "", "")) == Appended::LogFull)
                    takeIn(file);
            }
        }
        if (const int sig = PendingSignal())
            return Cancelled(sig);
        if (!failure.empty()) {
            std::fprintf(stderr, "dropbasket drop: %s\n", failure.c_str());
            return 1;
        }
        if (!saved) {
            std::fputs("dropbasket drop: nothing was saved\n", stderr);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dropbasket drop: %s\n", e.what());
        return 1;
    }
}
