// Drop saving against `cp` of the same bytes: a 1 MB text drop, "HTML Format" drops of 1, 5 and
// 20 MB with a title and pictures, a text of --text-mb MB, and 1,000 small files plus one big
// file; each through the saving function alone and through `dropbasket drop`. Prints times and
// ratios, and peak memory: of the saving function above what was resident before it (peak RSS
// reset through /proc/self/clear_refs), and of the command line (its getrusage maximum RSS, the
// command started by a small process forked before the inputs exist).
//
// drop_bench [--binary PATH] [--big-mb N] [--text-mb N] [--dir FOLDER]
//   --binary  the dropbasket executable for the command-line rows (default $DROPBASKET_BINARY;
//             without one those rows are skipped)
//   --big-mb  size of the big file in MiB (default 1024)
//   --text-mb size of the big text in MiB (default 100; 0 leaves it out)
//   --dir     where the test files go (default the system's temporary folder)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Timing.h"
#include "Common/MOleDragDrop.h"
#include "app/saving/DropSaver.h"
#include "platform/winapi/BlockDataObject.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/ShellDrop.h"

namespace fs = std::filesystem;

namespace {

// Peak resident memory of the last Run and of the last Seconds, in MiB.
double lastChildPeakMb = 0;
double lastStepPeakMb = 0;

// Finds the line that starts with field, which must include the colon. For "VmRSS:   1234 kB" atol
// skips the blanks and stops at the unit, giving 1234; without such a line the result is 0.
long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// Writing 5 sets VmHWM back to the present resident size; without it the mark would still show an
// earlier, bigger step.
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The temporary stream is closed at the end of the statement, so the file is complete before
// anything reads it.
void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Repeats one 1 MiB chunk, so memory use does not grow with the file. The last write is cut to
// what is left: 2.5 MiB goes out as 1, 1 and 0.5.
void WriteBigFile(const fs::path& file, std::size_t bytes)
{
    std::ofstream out(file, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((i * 7919) >> 3);
    for (std::size_t done = 0; done < bytes; done += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), bytes - done)));
}

// A pipe may hand over fewer bytes than asked for, so this reads on until size is reached. End of
// file or an error before that gives false.
bool ReadAll(int fd, void* to, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, static_cast<char*>(to) + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Commands are started by a process forked before any big input exists. A child's peak memory
// counts what it held before its exec, so a child forked from here would be charged with the
// inputs this process holds at that moment.
class Launcher {
public:
    Launcher()
    {
        int requests[2], replies[2];
        if (::pipe(requests) != 0 || ::pipe(replies) != 0)
            std::exit(2);
        pid_ = fork();
        // Each side closes the pipe ends it does not use. If the child kept its copy of the
        // requests' write end, its read would never meet end of file and the destructor would wait
        // forever.
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(replies[0]);
            Serve(requests[0], replies[1]);
            // _exit skips the exit handlers and stdio buffers copied from the parent, and keeps
            // the child from going on into main.
            _exit(0);
        }
        ::close(requests[0]);
        ::close(replies[1]);
        to_ = requests[1];
        from_ = replies[0];
    }
    // Closing the request pipe is what ends the loop in Serve, so it has to come before the wait.
    ~Launcher()
    {
        ::close(to_);
        ::close(from_);
        waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptors and wait for the same child a second time.
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Sends a 4-byte length and then the arguments, each ended by a zero byte, and blocks until
    // the reply: {"cp", "a"} travels as a length of 5 and the bytes c, p, 0, a, 0. A broken pipe
    // ends the whole benchmark with code 2.
    int Run(const std::vector<std::string>& argv)
    {
        std::string request;
        for (const auto& a : argv)
            request.append(a).push_back('\0');
        const auto size = static_cast<std::uint32_t>(request.size());
        Reply reply{-1, 0};
        // A request larger than the pipe's buffer still goes out in one write, because the write
        // blocks while the child reads.
        if (::write(to_, &size, sizeof size) != sizeof size ||
            ::write(to_, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
            !ReadAll(from_, &reply, sizeof reply))
            std::exit(2);
        lastChildPeakMb = reply.peakMb;
        return reply.exitCode;
    }

private:
    // Crosses the pipe as raw bytes, which works because both ends are the same program after a
    // fork.
    struct Reply {
        int exitCode;
        double peakMb;
    };

    static void Serve(int from, int to)
    {
        std::uint32_t size = 0;
        while (ReadAll(from, &size, sizeof size)) {
            std::string request(size, '\0');
            if (!ReadAll(from, request.data(), size))
                break;
            std::vector<std::string> argv;
            // Each step reads one argument up to its zero byte and moves past it: for c, p, 0, a,
            // 0 the starts are 0 and 3, and 5 ends the loop. The closing zero is required, since a
            // failed find plus 1 would wrap round to 0 and start over.
            for (std::size_t at = 0; at < request.size(); at = request.find('\0', at) + 1)
                argv.emplace_back(request.c_str() + at);
            Reply reply;
            reply.exitCode = RunToEnd(argv, &reply.peakMb);
            if (::write(to, &reply, sizeof reply) != sizeof reply)
                break;
        }
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// Points at the Launcher in main and must be set before the first Run.
Launcher* launcher = nullptr;

int Run(const std::vector<std::string>& argv) { return launcher->Run(argv); }

// BestSeconds, with the step's peak memory kept in lastStepPeakMb.
double Seconds(const fs::path& out, const std::function<void()>& work)
{
    double peak = 0;
    long before = 0;
    // Each run measures its high-water mark above what was resident just before it: 204800 kB
    // before and 256000 kB at the peak make 50 MiB. The time returned is the best of the runs, but
    // the peak kept is the highest.
    const double best = BestSeconds(out, work,
                                    {[&] {
                                         before = StatusKb("VmRSS:");
                                         ResetPeakRss();
                                     },
                                     [&] { peak = std::max(peak, (StatusKb("VmHWM:") - before) / 1024.0); }});
    lastStepPeakMb = peak;
    return best;
}

// Builds a clipboard block whose header gives byte offsets into the block itself. The text grows
// by whole paragraphs and the header and closing tags come on top, so the result is somewhat
// larger than bytes.
std::string HtmlClipData(std::size_t bytes)
{
    std::string before = "<html><head><title>Weekly notes</title></head><body><!--StartFragment-->";
    std::string fragment;
    for (int i = 0; fragment.size() + before.size() < bytes; ++i)
        fragment += "<p>Notes of the week, part " + std::to_string(i) +
                    ", with <b>bold</b> words and a picture <img src=\"images/photo" + std::to_string(i) + ".jpg\"></p>\r\n";
    std::string after = "<!--EndFragment--></body></html>";
    char header[160];
    // The header is first written with zeros just to learn its length. Its numbers are padded to
    // 10 digits, so the real offsets take the same room: the header is 105 bytes and the part
    // before the fragment 72, which puts StartFragment at 177.
    const int headerSize = std::snprintf(header, sizeof header,
                                         "Version:1.0\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n", 0, 0, 0, 0);
    const std::size_t start = static_cast<std::size_t>(headerSize);
    std::snprintf(header, sizeof header, "Version:1.0\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n",
                  start, start + before.size() + fragment.size() + after.size(), start + before.size(),
                  start + before.size() + fragment.size());
    return header + before + fragment + after;
}

struct Row {
    std::string name;
    double ours;
    double cp;
    double inputMb = 0;  // with peakMb: peak memory against the input's size
    double peakMb = 0;
};

void Print(const Row& row)
{
    // The ratio is our time over cp's, so above 1 is slower: 0.5 s against 0.4 s prints 1.25.
    std::printf("%-34s %10.4f s   cp %10.4f s   time ratio %6.2f", row.name.c_str(), row.ours, row.cp, row.ours / row.cp);
    // Rows without a memory figure leave inputMb at 0, which also keeps the division away from
    // zero.
    if (row.inputMb > 0)
        std::printf("   peak %7.1f MiB = %5.2f x input", row.peakMb, row.peakMb / row.inputMb);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to stay ahead of everything that builds inputs, or the forked process would carry their
    // memory into its children's peaks.
    Launcher commands;
    launcher = &commands;
    std::string binary = std::getenv("DROPBASKET_BINARY") ? std::getenv("DROPBASKET_BINARY") : "";
    std::size_t bigMb = 1024;
    std::size_t textMb = 100;
    fs::path dir = fs::temp_directory_path();
    // Words are taken in pairs, so a last word without a value is ignored, as is an unknown word
    // together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--binary")
            binary = argv[i + 1];
        else if (arg == "--big-mb")
            bigMb = std::strtoull(argv[i + 1], nullptr, 10);
        else if (arg == "--text-mb")
            textMb = std::strtoull(argv[i + 1], nullptr, 10);
        else if (arg == "--dir")
            dir = argv[i + 1];
    }
    // The process id keeps the folders of benchmarks running at the same time apart.
    const fs::path root = dir / ("drop_bench." + std::to_string(getpid()));
    const fs::path in = root / "in", out = root / "out";
    fs::create_directories(in);

    TMOleDragDrop modd(nullptr);
    const auto cfHtml = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("HTML Format"));
    // Making the data object is part of the timed step. The object is counted by references, so it
    // is given up with Release and not deleted.
    auto saveDrop = [&](CLIPFORMAT format, const std::string& block, TMDropTypes types, int type) {
        auto* data = new platform::BlockDataObject;
        data->Add(format, block);
        SaveDrop(data, types, modd, TargetItem{"", out.string(), type, ""});
        data->Release();
    };
    // Goes through the launcher, so cp's time includes starting a process, which the saving
    // function's time does not.
    auto cp = [&](const std::vector<std::string>& sources) { Run(CpCommand(sources, out)); };
    std::vector<Row> rows;

    // 1 MB of text.
    std::string text;
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += "Line " + std::to_string(i) + " of a dropped text, long enough to be a real line.\r\n";
    WriteBytes(in / "text.txt", text);
    // Measured once and used as the yardstick of both text rows.
    const double cpText = Seconds(out, [&] { cp({(in / "text.txt").string()}); });
    rows.push_back({"text 1 MB, saving function", Seconds(out, [&] { saveDrop(CF_TEXT, text, {dtText}, 0); }), cpText});
    if (!binary.empty())
        rows.push_back({"text 1 MB, command line",
                        Seconds(out, [&] { Run({binary, "drop", "--to", out.string(), "--text-file", (in / "text.txt").string()}); }), cpText});

    // HTML of 1, 5 and 20 MB.
    double html5 = 0, html20 = 0;
    bool named = true;
    for (std::size_t mb : {1, 5, 20}) {
        const std::string block = HtmlClipData(mb << 20);
        const fs::path file = in / ("clip" + std::to_string(mb) + ".bin");
        WriteBytes(file, block);
        const double cpHtml = Seconds(out, [&] { cp({file.string()}); });
        const double ours = Seconds(out, [&] { saveDrop(cfHtml, block, {dtHTML}, 1); });
        // Has to look before the next Seconds, which starts with an empty output folder. One size
        // saved under another name makes the result false for good.
        named = named && fs::exists(out / "Weekly notes.htm");
        const double blockMb = block.size() / 1048576.0;
        // lastStepPeakMb still belongs to the saving run here; another Seconds call in between
        // would replace it.
        rows.push_back({"html " + std::to_string(mb) + " MB, saving function", ours, cpHtml, blockMb, lastStepPeakMb});
        if (mb == 5)
            html5 = ours;
        if (mb == 20)
            html20 = ours;
        if (!binary.empty())
            rows.push_back({"html " + std::to_string(mb) + " MB, command line",
                            Seconds(out, [&] {
                                // The fields in the braces are evaluated in order, so
                                // lastChildPeakMb is read after these runs. It holds the peak of
                                // the last run, not the highest of them.
                                Run({binary, "drop", "--to", out.string(), "--type", "html", "--html-format-file", file.string()});
                            }),
                            cpHtml, blockMb, lastChildPeakMb});
    }

    // A big text: short lines, and one long line.
    if (textMb > 0) {
        const std::size_t bytes = textMb << 20;
        std::string lines;
        // The last line starts below bytes and is shorter than 128, so the string never has to
        // move while it grows.
        lines.reserve(bytes + 128);
        for (int i = 0; lines.size() < bytes; ++i)
            lines += "Line " + std::to_string(i) + " of a big dropped text, about a hundred bytes long, as prose is, or code.\n";
        const std::string oneLine(bytes, 'x');
        // Pairs hold pointers, so the big texts are not copied and do not add to the memory this
        // process holds.
        for (const auto& [label, bytesOf] : {std::pair<const char*, const std::string*>{"lines", &lines}, {"one line", &oneLine}}) {
            const std::string name = "text " + std::to_string(textMb) + " MB " + label;
            const fs::path file = in / "big-text.txt";
            WriteBytes(file, *bytesOf);
            const double cpBig = Seconds(out, [&] { cp({file.string()}); });
            const double inputMb = bytesOf->size() / 1048576.0;
            rows.push_back({name + ", saving function", Seconds(out, [&] { saveDrop(CF_TEXT, *bytesOf, {dtText}, 0); }),
                            cpBig, inputMb, lastStepPeakMb});
            if (!binary.empty())
                rows.push_back({name + ", command line",
                                Seconds(out, [&] { Run({binary, "drop", "--to", out.string(), "--text-file", file.string()}); }),
                                cpBig, inputMb, lastChildPeakMb});
            fs::remove(file);
        }
    }
    if (!binary.empty()) {
        // Called without Seconds, as only the memory is wanted here.
        Run({binary, "drop", "--to", out.string(), "--text", "x"});
        std::printf("command line peak for a one-word text: %.1f MiB (its fixed cost in the rows above)\n", lastChildPeakMb);
    }

    // 1,000 small files and one big file.
    std::vector<std::string> files;
    fs::create_directories(in / "files");
    for (int i = 0; i < 1000; ++i) {
        const fs::path f = in / "files" / ("small" + std::to_string(i) + ".dat");
        // Sizes run from 4096 to 5095 bytes, and the letter changes with the number: file 27 is
        // 4123 times b.
        WriteBytes(f, std::string(4096 + i, static_cast<char>('a' + i % 26)));
        files.push_back(f.string());
    }
    WriteBigFile(in / "files" / "big.dat", bigMb << 20);
    files.push_back((in / "files" / "big.dat").string());
    const double cpFiles = Seconds(out, [&] { cp(files); });
    // The file list is put together before the clock starts, so only the saving is timed.
    const std::string hdrop = platform::DropFilesBytes(files);
    const double oursFiles = Seconds(out, [&] { saveDrop(CF_HDROP, hdrop, {dtFiles}, 0); });
    rows.push_back({"1000 files + " + std::to_string(bigMb) + " MiB, saving function", oursFiles, cpFiles});
    if (!binary.empty()) {
        std::vector<std::string> args{binary, "drop", "--to", out.string()};
        args.insert(args.end(), files.begin(), files.end());
        rows.push_back({"1000 files + " + std::to_string(bigMb) + " MiB, command line", Seconds(out, [&] { Run(args); }), cpFiles});
    }

    for (const Row& row : rows)
        Print(row);
    // The inverse of the printed time ratio: cp at 1.8 s and ours at 2.0 s give 0.90, which just
    // passes.
    const double speed = cpFiles / oursFiles;
    std::printf("file copy speed against cp: %.2f (target at least 0.90)\n", speed);
    std::printf("html 20 MB / 5 MB: %.2f (target at most 5.00); named after the title: %s\n", html20 / html5,
                named ? "yes" : "NO");
    fs::remove_all(root);
    // The exit code is 0 only when all three targets hold. Four times the HTML may take up to five
    // times as long, which leaves room for noise but not for quadratic cost, which would be about
    // 16 times. The command-line rows do not count.
    return speed >= 0.9 && html20 <= 5 * html5 && named ? 0 : 1;
}
