/*
 * Reads the newest drops from the history beside the chosen settings file and prints them as
 * tab-separated lines or as JSON. The settings file has to be set first, because whether a history
 * is kept and where it lies are both asked after that. The output is gathered in one string and
 * written at the end, so a history that cannot be read leaves standard output empty.
 */
#include "app/cli/RecentCommand.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "app/cli/JsonText.h"
#include "app/cli/PrintablePath.h"
#include "app/history/DropHistory.h"
#include "app/saving/HistoryPlace.h"
#include "platform/posix/Numbers.h"
#include "settings/SettingsPath.h"

const char kRecentUsage[] =
    "usage: dropbasket recent [--settings FILE] [-n N] [--json]\n"
    "Prints the drops the history holds, newest first.\n"
    "  --settings FILE   the basket's settings file; its history is beside it\n"
    "  -n N              at most N drops (20)\n"
    "  --json            one JSON object a drop: time, target, folder, paths, origin, source, undone\n"
    "Plain, one line a saved path: TIME<TAB>TARGET<TAB>PATH.\n";

namespace {

constexpr int kDefaultCount = 20;

struct RecentOptions {
    std::string settings;
    int count = kDefaultCount;
    bool json = false;
};

// Fills o as it goes and stops at the first bad word with error set; the caller then uses only
// error.
bool Parse(int argc, char** argv, RecentOptions& o, std::string& error)
{
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json") {
            o.json = true;
        } else if (arg == "--settings" || arg == "-n") {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            if (arg == "--settings") {
                o.settings = value;
            } else if (!platform::TryStrToInt(value, o.count) || o.count < 0) {
                error = "-n needs a number of drops";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

std::string JsonStringOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

}  // namespace

std::string IsoLocalTime(std::int64_t timeMs)
{
    // Division rounds toward zero, so a time before 1970 with a fraction needs one second less to
    // round down: -1 ms gives 0 - 1 = -1, while -1000 ms gives -1 with no correction.
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000 - (timeMs % 1000 < 0 ? 1 : 0));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    // The sign is split off before dividing, as / and % would otherwise both carry it. An offset
    // of -12600 seconds gives 210 minutes and prints as -03:30.
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[24];  // room for any offset the C library gives
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(stamp) + zone;
}

std::string PlainLines(const DropRecord& drop, int fd)
{
    // Time and target are the same for the whole drop, so they are built once and repeated before
    // each path. A drop without paths gives no line at all.
    const std::string head = IsoLocalTime(drop.timeMs) + "\t" + (drop.target.empty() ? drop.folder : drop.target) + "\t";
    std::string lines;
    for (const SavedPath& path : drop.paths)
        lines += head + PathFor(fd, path.path) + "\n";
    return lines;
}

std::string JsonLine(const DropRecord& drop)
{
    std::string paths;
    // An empty paths string marks the first element: JsonString returns at least its two quotes,
    // so after one path the string is never empty and a comma follows.
    for (const SavedPath& path : drop.paths)
        paths += (paths.empty() ? "" : ",") + JsonString(path.path);
    // The keys in the order Qt's writer gave them (sorted), so that the lines stay as they were.
    return "{\"folder\":" + JsonString(drop.folder) + ",\"origin\":" + JsonStringOrNull(drop.origin) +
           ",\"paths\":[" + paths + "],\"source\":" + JsonStringOrNull(drop.source) +
           ",\"target\":" + JsonString(drop.target) + ",\"time\":" + JsonString(IsoLocalTime(drop.timeMs)) +
           ",\"undone\":" + (drop.undone ? "true" : "false") + "}\n";
}

int RunRecentCommand(int argc, char** argv)
{
    RecentOptions options;
    std::string error;
    if (!Parse(argc, argv, options, error)) {
        std::fprintf(stderr, "dropbasket recent: %s\n%s", error.c_str(), kRecentUsage);
        return 2;
    }
    SetSettingsFile(options.settings);
    // A history that is switched off is not an error: the note goes to standard error and the
    // status stays 0, leaving standard output empty for a script.
    if (!HistoryKept()) {
        std::fputs("dropbasket recent: the history of drops is off (Options)\n", stderr);
        return 0;
    }
    const std::string file = HistoryFileName();
    DropHistory history(file, [&file](const std::string& aside) {
        std::fprintf(stderr, "dropbasket recent: %s\n", SetAsideMessage(file, aside).c_str());
    });
    const auto drops = history.Recent(options.count);
    // No value means the read failed; an empty list is a valid answer that prints nothing and ends
    // with 0.
    if (!drops) {
        std::fprintf(stderr, "dropbasket recent: cannot read %s: %s\n", file.c_str(), history.Error().c_str());
        return 1;
    }
    std::string out;
    for (const DropRecord& drop : *drops)
        out += options.json ? JsonLine(drop) : PlainLines(drop, STDOUT_FILENO);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Output is buffered, so a write error such as a full disk may only appear at the flush; its
    // result therefore decides the status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
