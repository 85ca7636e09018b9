/*
 * Saves the clipboard, or the primary selection, by treating it as a drop. Options, display and
 * target are settled first, and only then is the Qt application made, so a failure there costs no
 * window system connection. What is read arrives as a drag, which is played onto a drop target
 * whose handler gathers it into a snapshot; SaveAndReport then saves that. Bad usage exits with 2,
 * and other failures found here with 1.
 */
#include "app/cli/clipboard/PasteCommand.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <QGuiApplication>

#include "Common/MOleDragDrop.h"
#include "platform/posix/DisplayEnvironment.h"
#include "app/cli/CommandLineSave.h"
#include "app/cli/TargetOptions.h"
#include "app/gathering/GatherDrop.h"
#include "app/gathering/ClipboardReader.h"
#include "app/gathering/Paste.h"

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

// Throws at the first word it cannot use. Check runs after the last word, so it sees the options
// together whatever their order.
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
        // An option at the end of the line is refused here, before argv would be read past argc.
        if (i + 1 >= argc)
            throw UsageError{arg + " needs a value"};
        // The inner step moves onto the value and the loop's own step past it: with "--target 3"
        // at 0 and 1, the next word looked at is 2.
        o.Take(arg, argv[++i]);
    }
    o.Check();
    return o;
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

    // In scope until the function returns, so it covers the read and the save alike.
    const CommandLineSignals catching;
    try {
        const std::optional<TargetItem> target = options.TargetOrNoTargetBox();
        if (!target)
            return 1;

        platform::ChooseWindowSystem();
        // QGuiApplication keeps references to the count and the array, so these locals are
        // declared before app and outlive it. Qt is shown only a program name and takes no options
        // from the real command line.
        int qtArgc = 1;
        char program[] = "dropbasket";
        char* qtArgv[] = {program, nullptr};
        QGuiApplication app(qtArgc, qtArgv);
        // Gathered as the basket gathers a paste; a drop target swallows its handler's failures,
        // so the handler keeps them to be told.
        std::optional<DropSnapshot> drop;
        std::optional<std::string> failure;
        TMOleDragDrop modd(nullptr);
        // Works through references to drop, failure and target, and must have run by the time
        // PasteDrag returns, because both results are looked at right after it.
        modd.SetOnSimpleDrop([&](TObject*, IDataObject* data, DWORD, POINTL, DWORD*, TMDropTypes types) {
            try {
                drop = GatherDrop(data, types, *target);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
        const ClipboardRead read = ReadClipboardNow(options.primary ? QClipboard::Selection : QClipboard::Clipboard,
                                                    [] { return CommandLineSignals::Caught() != 0; });
        // Tested before the read's state, so that a read cut short by a signal is told as a cancel
        // and not as a clipboard failure. SIGINT, number 2, gives 130.
        if (CommandLineSignals::Caught()) {
            std::fputs("dropbasket paste: cancelled\n", stderr);
            return 128 + CommandLineSignals::Caught();
        }
        if (read.state == ClipboardReadState::Stalled)
            throw std::runtime_error("the clipboard's owner did not answer");
        if (read.state == ClipboardReadState::Failed)
            throw std::runtime_error("the clipboard could not be read");
        if (!read.drag || !PasteDrag(*read.drag, modd.DropTarget())) {
            std::fputs("dropbasket paste: the clipboard holds nothing to save\n", stderr);
            return CommandLineSignals::Caught() ? 128 + CommandLineSignals::Caught() : 1;
        }
        // Tested before drop: a handler that threw leaves drop empty too, and the general message
        // below would hide the reason.
        if (failure)
            throw std::runtime_error(*failure);
        if (!drop)
            throw std::runtime_error("the clipboard could not be read");
        return SaveAndReport("dropbasket paste", std::move(*drop));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dropbasket paste: %s\n", e.what());
        return 1;
    }
}
