// Start-up and idle cost of the basket against a bare Qt window (bare_window): both started in
// turn on a private Xvfb; for each run the time from fork to the window's MapNotify, then after
// the idle time RSS and PSS (/proc/PID/smaps_rollup) and the context switches of all threads
// during the last two idle seconds (wake-ups). Prints medians and the basket / bare ratios.
//
// startup_bench [--binary PATH] [--other PATH] [--bare PATH] [--runs N] [--idle SECONDS] [--history DROPS]
//   --binary  the dropbasket executable (default $DROPBASKET_BINARY)
//   --other   another build's dropbasket, measured in the same turns, for a before and after
//   --bare    the bare_window executable (default bare_window beside this program)
//   --history that many drops in the basket's history beforehand, which it must not read to start
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HistoryFill.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// RunOnce fills startMs in any case and the other three only once the window has mapped. main
// passes the same Sample to each program of a turn and stores a copy after each run.
struct Sample {
    double startMs = 0;
    double rssKb = 0;
    double pssKb = 0;
    double idleSwitches = 0;
};

// Lets Xvfb choose a free display itself: with -displayfd it writes the number to the pipe once it
// takes connections, so reading it both names the display and waits for the server. The answer
// "99" gives ":99". Returns -1 when no number arrives.
pid_t StartXvfb(std::string& display)
{
    int fds[2];
    // A plain pipe without close-on-exec, since the write end has to stay open across execlp.
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // _exit leaves the parent's exit handlers and stdio buffers, which the child has copies
        // of, untouched.
        _exit(127);
    }
    // While the parent holds the write end too, the read below would never see end of file if Xvfb
    // failed to start.
    close(fds[1]);
    // The number comes with a line end; closing the pipe before that would end the server.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return -1;
    display = ":" + number;
    return pid;
}

// Reads the number behind the first line that begins with name: "Rss:   51234 kB" gives 51234, as
// atol skips the blanks and stops at the unit. A file that cannot be opened or has no such line
// gives 0.
long StatusField(const fs::path& status, const char* name)
{
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0)
            return std::atol(line.c_str() + std::strlen(name));
    return 0;
}

// Each thread's status file counts that thread alone, so the process total is a sum over the task
// folder. With ec, a folder that cannot be opened gives 0 instead of an exception.
long ContextSwitches(pid_t pid)
{
    long total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        total += StatusField(task.path() / "status", "voluntary_ctxt_switches:") +
                 StatusField(task.path() / "status", "nonvoluntary_ctxt_switches:");
    return total;
}

double RollupKb(pid_t pid, const char* name)
{
    return static_cast<double>(StatusField("/proc/" + std::to_string(pid) + "/smaps_rollup", name));
}

// Takes the first MapNotify without looking at which window it names. That works because the
// display is private, RunOnce empties the queue first and one measured program runs at a time.
bool WaitForMap(Display* x, double timeoutSeconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (Clock::now() < deadline) {
        // XPending does not block, so the deadline is kept even when no event comes. The sleep
        // between looks adds about 0.2 ms to a measured start.
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == MapNotify)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Starts one program, measures it and ends it before returning, so two measured programs never run
// side by side. Returns false when no window was mapped within 20 s.
bool RunOnce(Display* x, const std::string& display, const std::vector<std::string>& argv, double idle, Sample& s)
{
    // A MapNotify left over from the run before would end the wait below at once.
    while (XPending(x)) {
        XEvent drop;
        XNextEvent(x, &drop);
    }
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        std::vector<char*> args;
        // execv wants non-const pointers. They point into argv's strings, which live until the
        // process image is replaced, and the list must end with a null pointer.
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    const bool mapped = WaitForMap(x, 20);
    s.startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (mapped) {
        // The counted two seconds are the end of the idle time: with idle 5 it sleeps 3 s, reads
        // the counters, sleeps 2 s and reads them again. idle must be at least 2, which main sees
        // to.
        std::this_thread::sleep_for(std::chrono::duration<double>(idle - 2));
        const long before = ContextSwitches(pid);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        s.idleSwitches = static_cast<double>(ContextSwitches(pid) - before);
        s.rssKb = RollupKb(pid, "Rss:");
        s.pssKb = RollupKb(pid, "Pss:");
    }
    // SIGKILL cannot be caught, so even a hanging program ends and waitpid comes back.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return mapped;
}

// Takes a copy because it sorts. Seven values give the fourth; 1, 2, 4, 9 give (2 + 4) / 2 = 3;
// none give 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Medians {
    double startMs, rssKb, pssKb, idleSwitches;
};

// Ranks each figure on its own, so the four medians can come from different runs.
Medians Of(const std::vector<Sample>& samples)
{
    std::vector<double> a, b, c, d;
    for (const auto& s : samples) {
        a.push_back(s.startMs);
        b.push_back(s.rssKb);
        c.push_back(s.pssKb);
        d.push_back(s.idleSwitches);
    }
    return {Median(a), Median(b), Median(c), Median(d)};
}

}  // namespace

int main(int argc, char** argv)
{
    std::string binary = std::getenv("DROPBASKET_BINARY") ? std::getenv("DROPBASKET_BINARY") : "";
    std::string other;
    std::string bare = (fs::canonical("/proc/self/exe").parent_path() / "bare_window").string();
    int runs = 7, historyDrops = 0;
    double idle = 5;
    // Options are read in pairs. An unknown word is skipped together with its value, and a last
    // word without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string word = argv[i];
        if (word == "--binary")
            binary = argv[i + 1];
        else if (word == "--other")
            other = argv[i + 1];
        else if (word == "--bare")
            bare = argv[i + 1];
        else if (word == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (word == "--idle")
            idle = std::max(2.0, std::atof(argv[i + 1]));
        else if (word == "--history")
            historyDrops = std::max(0, std::atoi(argv[i + 1]));
    }
    if (binary.empty()) {
        std::fprintf(stderr, "startup_bench: --binary PATH or $DROPBASKET_BINARY is needed\n");
        return 2;
    }
    std::string display;
    const pid_t xvfb = StartXvfb(display);
    Display* x = xvfb > 0 ? XOpenDisplay(display.c_str()) : nullptr;
    if (!x) {
        std::fprintf(stderr, "startup_bench: no private Xvfb\n");
        return 1;
    }
    // Asks for the MapNotify of the root's direct children, which top-level windows are here.
    // XSync waits until the server has taken the request, so the first program cannot map unseen.
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);

    const fs::path folder = fs::temp_directory_path() / ("startup_bench." + std::to_string(getpid()));
    fs::create_directories(folder);
    if (historyDrops > 0 && !FillHistory((folder / "basket.history.sqlite3").string(), folder.string(), historyDrops))
        return 1;
    // No settings yet (the first start), and an update page on loopback where nothing listens.
    const auto basketArgv = [&](const std::string& program) {
        return std::vector<std::string>{program, "--settings", (folder / "basket.ini").string(), "--update-url",
                                        "http://127.0.0.1:9/update/qev.htm"};
    };
    const std::vector<std::string> bareArgv = {bare};
    std::vector<Sample> basket, anchor, others;
    bool ok = true;
    for (int i = 0; i < runs && ok; ++i) {
        Sample s;
        // The programs take turns within each round, so a slow change in the machine's load falls
        // on all of them. The first failure ends the loop, and no figures are printed then.
        ok = RunOnce(x, display, bareArgv, idle, s);
        anchor.push_back(s);
        ok = ok && RunOnce(x, display, basketArgv(binary), idle, s);
        basket.push_back(s);
        if (ok && !other.empty()) {
            ok = RunOnce(x, display, basketArgv(other), idle, s);
            others.push_back(s);
        }
    }
    // Server and folder are cleared away before ok is looked at, so a failed run leaves neither
    // behind.
    XCloseDisplay(x);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    fs::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "startup_bench: a window was not mapped within 20 s\n");
        return 1;
    }

    // With no --other its list is empty and its medians are 0; that table is not printed.
    const Medians a = Of(anchor), b = Of(basket), o = Of(others);
    std::printf("%d interleaved runs each, medians; memory and wake-ups after %.0f s idle; %d drops in the history\n",
                runs, idle, historyDrops);
    // Ratios are program over bare window: 300 ms against 150 ms prints 2.00x. The switches row
    // has none, as a bare window's count could be 0.
    const auto table = [&a](const char* title, const Medians& m) {
        std::printf("%-22s %12s %12s %8s\n", title, "bare window", "basket", "ratio");
        std::printf("%-22s %12.1f %12.1f %7.2fx\n", "start-up to map (ms)", a.startMs, m.startMs, m.startMs / a.startMs);
        std::printf("%-22s %12.0f %12.0f %7.2fx\n", "RSS (KiB)", a.rssKb, m.rssKb, m.rssKb / a.rssKb);
        std::printf("%-22s %12.0f %12.0f %7.2fx\n", "PSS (KiB)", a.pssKb, m.pssKb, m.pssKb / a.pssKb);
        std::printf("%-22s %12.0f %12.0f\n", "switches, last 2 s", a.idleSwitches, m.idleSwitches);
    };
    table(binary.c_str(), b);
    if (!other.empty())
        table(other.c_str(), o);
    return 0;
}
