/*
 * Turns the words of a command line into the kind of data object a drag source offers, so that the
 * saving code has no separate path for them. The options become memory blocks on one object, a
 * drop target is entered and left with it to judge its types, and the object, those types and the
 * target go to SaveAndReport together. Bad options end the command before the signal handlers are
 * in place; standard input and the named files are read after that. From there on a std::exception
 * becomes one line on standard error and status 1.
 */
#include "app/cli/DropCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QByteArray>

#include "Common/MOleDragDrop.h"
#include "app/cli/CommandLineSave.h"
#include "app/cli/DropOptions.h"
#include "app/saving/DropSnapshot.h"
#include "platform/winapi/BlockDataObject.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/ClipboardBlocks.h"
#include "platform/winapi/CodePage.h"
#include "platform/posix/Exception.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/ShellDrop.h"

const char kDropUsage[] =
    "usage: dropbasket drop [OPTIONS] [FILE...]\n"
    "  --settings FILE        the settings file\n"
    "  --target N             save into target row N instead of the current target\n"
    "  --to DIR               save into DIR, ignoring the settings' targets, with\n"
    "    --type text|html     how text is saved (default text)\n"
    "    --info LETTERS       U: keep the link, T: keep the text, when files come too\n"
    "  --text TEXT            plain text (- reads standard input)\n"
    "  --text-file F          plain text, the bytes of F exactly\n"
    "  --url URL              a link\n"
    "  --html-file F          an HTML document or fragment\n"
    "  --html-format-file F   a raw \"HTML Format\" block, header included\n"
    "  FILE...                files to drop\n";

namespace {

std::string ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw platform::Exception("cannot read " + file);
    std::ostringstream bytes;
    // For an empty file this insertion sets failbit on bytes, since no character was moved; str()
    // still gives the empty string, so an empty file counts as read.
    bytes << in.rdbuf();
    return bytes.str();
}

// GlobalFromBytes reports failure with a null handle; turning that into bad_alloc lets callers
// pass the result on without a check.
HGLOBAL NewBlock(std::string_view bytes)
{
    HGLOBAL block = platform::GlobalFromBytes(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// Exactly size bytes of fd, then its end; false when the file turned out longer or shorter.
bool ReadWhole(int fd, char* bytes, std::size_t size)
{
    // A read may bring fewer bytes than asked for, so each one continues at done. A signal that
    // arrives before any byte gives EINTR and the read is repeated; 0 before size is reached means
    // the file shrank.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            return false;
    }
    // One more byte is asked for to learn whether the file grew since its size was taken: 0 is its
    // end, 1 means there is more, and -1 is an error. Only 0 counts as whole.
    char more;
    ssize_t n;
    while ((n = ::read(fd, &more, 1)) < 0 && errno == EINTR) {
    }
    return n == 0;
}

// The bytes of file followed by suffix. A regular file is read straight into the block that
// carries it, so a big file is held once; anything else is read as a stream.
HGLOBAL FileBlock(const std::string& file, std::string_view suffix)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw platform::Exception("cannot read " + file);
    struct stat st {};
    HGLOBAL block = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto size = static_cast<std::size_t>(st.st_size);
        // The suffix is part of the allocation: a 5-byte file with a one-byte NUL suffix gets a
        // block of 6 bytes, the NUL at offset 5.
        block = GlobalAlloc(GMEM_MOVEABLE, size + suffix.size());
        if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
            const bool whole = ReadWhole(fd, bytes, size);
            std::copy(suffix.begin(), suffix.end(), bytes + size);
            GlobalUnlock(block);
            // GlobalFree returns null on success, so block is null afterwards and the return below
            // falls back to reading the file as a stream.
            if (!whole)
                block = GlobalFree(block);
        }
    }
    ::close(fd);
    return block ? block : NewBlock(ReadBytes(file) + std::string(suffix));
}

// The two zero bytes are the UTF-16 terminator: "ab" becomes 61 00 62 00 00 00.
std::string Utf16Block(std::string_view ansi)
{
    return platform::Utf16LeBytes(platform::AnsiToWide(ansi)) + std::string(2, '\0');
}

// Lists CF_UNICODETEXT beside CF_TEXT as the drag adapter does, but makes it only when it is
// asked for: the saving steps read the 8-bit text, so a big text is not held again as UTF-16.
class CommandLineData final : public platform::BlockDataObject {
public:
    // ansi is the text followed by one NUL.
    void AddText(HGLOBAL ansi)
    {
        Add(CF_TEXT, ansi);
        Promise(CF_UNICODETEXT);
    }

private:
    // Being private, it keeps the object off the stack and out of reach of an outside delete
    // through this type; MakeDataObject creates it with new and passes it to HoldDataObject at
    // once.
    ~CommandLineData() override = default;

    HGLOBAL Render(CLIPFORMAT format) override
    {
        if (format != CF_UNICODETEXT)
            return nullptr;
        // The block from AddText ends in a NUL, so the view holds at least one byte and
        // remove_suffix is defined even for an empty text. That NUL is dropped because Utf16Block
        // appends its own.
        std::string_view text = Block(CF_TEXT);
        text.remove_suffix(1);
        return platform::GlobalFromBytes(Utf16Block(text));
    }
};

// The argument's bytes as given, made absolute but never reinterpreted; one ending in "." or
// ".." stands for the folder it resolves to, whose name the copy takes.
std::string DroppedPath(const std::string& file, const std::string& cwd)
{
    // Without a slash the whole argument is the last component. With /tmp/in as the working
    // directory, "a.txt" becomes "/tmp/in/a.txt"; when realpath fails for "." or "..", the
    // argument is made absolute the same way.
    const std::size_t slash = file.rfind('/');
    const std::string last = file.substr(slash == std::string::npos ? 0 : slash + 1);
    if (last == "." || last == "..") {
        char resolved[PATH_MAX];
        if (::realpath(file.c_str(), resolved))
            return resolved;
    }
    if (!file.empty() && file.front() == '/')
        return file;
    return cwd + "/" + file;
}

// The formats in the order the drag adapter lists them.
std::shared_ptr<IDataObject> MakeDataObject(const DropOptions& o)
{
    // The raw pointer is kept only to reach AddText and Add; held is what keeps the object for the
    // caller, also when a later read throws.
    auto* data = new CommandLineData;
    std::shared_ptr<IDataObject> held = HoldDataObject(data);
    if (o.text) {
        std::string text = *o.text == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {}) : *o.text;
        text.push_back('\0');
        data->AddText(NewBlock(text));
    } else if (o.textFile) {
        // The length is given explicitly because a view made from the bare literal "\0" would stop
        // at the NUL and be empty.
        data->AddText(FileBlock(*o.textFile, std::string_view("\0", 1)));
    }
    if (o.url)
        data->Add(static_cast<CLIPFORMAT>(RegisterClipboardFormatA("UniformResourceLocator")), *o.url + '\0');
    const auto cfHtml = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("HTML Format"));
    if (o.htmlFile) {
        const std::string html = ReadBytes(*o.htmlFile);
        // A plain document is decoded and wrapped with the format's header here, whereas the file
        // of --html-format-file already has one and goes in byte for byte.
        data->Add(cfHtml, platform::HtmlFormatBlock(platform::DecodeMimeText(QByteArray(html.data(), html.size()))));
    } else if (o.htmlFormatFile) {
        data->Add(cfHtml, FileBlock(*o.htmlFormatFile, {}));
    }
    if (!o.files.empty()) {
        std::vector<std::string> paths;
        const std::string cwd = std::filesystem::current_path().string();
        for (const std::string& file : o.files)
            paths.push_back(DroppedPath(file, cwd));
        data->Add(CF_HDROP, platform::DropFilesBytes(paths));
    }
    return held;
}

}  // namespace

int RunDropCommand(int argc, char** argv)
{
    DropOptions options;
    try {
        options = ParseDropOptions(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "dropbasket drop: %s\n%s", e.what.c_str(), kDropUsage);
        return 2;
    }

    const CommandLineSignals catching;
    try {
        const std::optional<TargetItem> target = options.TargetOrNoTargetBox();
        if (!target)
            return 1;

        const std::shared_ptr<IDataObject> data = MakeDataObject(options);
        TMOleDragDrop modd(nullptr);
        DWORD effect = DROPEFFECT_COPY;
        // Entering makes the target examine the formats, and leaving ends the drag without a drop.
        // DropTypes() is read after the leave, so the types must outlast it.
        modd.DropTarget()->DragEnter(data.get(), 0, POINTL{0, 0}, &effect);
        modd.DropTarget()->DragLeave();
        return SaveAndReport("dropbasket drop", DropSnapshot{data, modd.DropTypes(), *target, nullptr});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dropbasket drop: %s\n", e.what());
        return 1;
    }
}
