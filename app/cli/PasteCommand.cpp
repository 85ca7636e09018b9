/*
 * Fetches the clipboard through a child process and saves it as a drop. The child's output is
 * parsed into blocks, the blocks become a data object, and a drop target judges that object before
 * SaveAndReport gets it. Signals are caught from before the child starts, and the same caught
 * signal both stops the wait for the child and decides the exit status.
 */
#include "app/cli/PasteCommand.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Common/MOleDragDrop.h"
#include "app/cli/CommandLineSave.h"
#include "app/cli/TargetOptions.h"
#include "platform/posix/DisplayEnvironment.h"
#include "platform/posix/GroupChild.h"
#include "platform/winapi/ClipboardHandover.h"

const char kPasteUsage[] =
    "usage: dropbasket paste [OPTIONS]\n"
    "  --settings FILE        the settings file\n"
    "  --target N             save into target row N instead of the current target\n"
    "  --to DIR               save into DIR, ignoring the settings' targets, with\n"
    "    --type text|html     how text is saved (default text)\n"
    "    --info LETTERS       U: keep the link, T: keep the text, when files come too\n"
    "  --primary              paste the primary selection instead of the clipboard\n";

namespace {

struct PasteOptions : TargetOptions {
    bool primary = false;
};

// Unlike `drop`, there are no file arguments, so a word that is neither --primary nor a target
// option is an error.
PasteOptions ParseOptions(int argc, char** argv)
{
    PasteOptions o;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--primary") {
            o.primary = true;
            continue;
        }
        if (!TargetOptions::Names(arg))
            throw UsageError{"unknown argument " + arg};
        if (i + 1 >= argc)
            throw UsageError{arg + " needs a value"};
        // The result can be ignored: Names has accepted arg, and Take handles the same five names.
        // A bad value still raises UsageError.
        o.Take(arg, argv[++i]);
    }
    o.Check();
    return o;
}

// The clipboard's blocks, read by the program's own reader child: it alone maps the display
// libraries, and an owner that never answers holds up only the child.
std::vector<platform::HandedOverBlock> ReadClipboardInChild(bool primary)
{
    // /proc/self/exe starts the very program that is running, wherever it is installed and
    // whatever PATH says.
    std::vector<std::string> argv{"/proc/self/exe", "read-clipboard", "--blocks"};
    if (primary)
        argv.emplace_back("--primary");
    const platform::GroupChildEnd end = platform::RunGroupChild(
        argv, platform::kClipboardPatience, [] { return CommandLineSignals::Caught() != 0; });
    using How = platform::GroupChildEnd::How;
    // An empty result also stands for a cancelled read, so the caller has to look at Caught()
    // before it takes the clipboard for empty.
    if (end.how == How::Cancelled)
        return {};
    // A stalled owner shows up in two ways, the child overrunning its time or giving up itself
    // with kOwnerStalledExit. Both are sorted out before the general failure below, which would
    // hide the reason.
    if (end.how == How::TimedOut || (end.how == How::Exited && end.exitCode == platform::kOwnerStalledExit))
        throw std::runtime_error("the clipboard's owner did not answer");
    std::optional<std::vector<platform::HandedOverBlock>> blocks;
    // fromRawData does not copy, so end.output has to stay alive and unchanged while the blocks
    // are parsed. Output that cannot be parsed leaves blocks empty and is reported like a failed
    // child.
    if (end.how == How::Exited && end.exitCode == 0)
        blocks = platform::HandedOverBlocks(QByteArray::fromRawData(end.output.data(), static_cast<qsizetype>(end.output.size())));
    if (!blocks)
        throw std::runtime_error("the clipboard could not be read");
    return *blocks;
}

}  // namespace

int RunPasteCommand(int argc, char** argv)
{
    PasteOptions options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "dropbasket paste: %s\n%s", e.what.c_str(), kPasteUsage);
        return 2;
    }
    if (!platform::HasDisplay()) {
        std::fputs("dropbasket paste: the clipboard needs a display (DISPLAY is not set)\n", stderr);
        return 1;
    }

    const CommandLineSignals catching;
    try {
        const std::optional<TargetItem> target = options.TargetOrNoTargetBox();
        if (!target)
            return 1;

        std::vector<platform::HandedOverBlock> blocks = ReadClipboardInChild(options.primary);
        // This comes before the object is built, since the empty blocks of a cancelled read would
        // otherwise be reported as a clipboard with nothing to save. Ctrl-C, signal 2, gives 130.
        if (CommandLineSignals::Caught()) {
            std::fputs("dropbasket paste: cancelled\n", stderr);
            return 128 + CommandLineSignals::Caught();
        }
        // Taken as the basket takes a paste: entered into a drop target, which judges its types.
        const platform::HandedOverData handed = platform::DataOfHandover(std::move(blocks));
        TMOleDragDrop modd(nullptr);
        DWORD effect = DROPEFFECT_COPY;
        const HRESULT entered = modd.DropTarget()->DragEnter(handed.data.get(), 0, POINTL{0, 0}, &effect);
        modd.DropTarget()->DragLeave();
        // effect goes in as a copy and comes back as the target's verdict; DROPEFFECT_NONE means
        // it found no type it would take.
        if (entered != S_OK || effect == DROPEFFECT_NONE) {
            std::fputs("dropbasket paste: the clipboard holds nothing to save\n", stderr);
            return 1;
        }
        return SaveAndReport("dropbasket paste", DropSnapshot{handed.data, modd.DropTypes(), *target, handed.heldFiles});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dropbasket paste: %s\n", e.what());
        return 1;
    }
}
