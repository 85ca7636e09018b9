/*
 * Saves the clipboard or the primary selection from the command line by playing it as a drop. The
 * options give a target, either built from --to or looked up in the settings; then a
 * QGuiApplication is started and PasteClipboard feeds a TMOleDragDrop whose handler calls
 * SaveDrop. Saved paths go to standard output and complaints to standard error. The handler leaves
 * its result in two locals, written and failure, from which the exit code is made.
 */
#include "app/PasteCommand.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <QGuiApplication>

#include "Common/MOleDragDrop.h"
#include "app/BasketApp.h"
#include "app/DropCommand.h"
#include "app/DropSaver.h"
#include "app/Paste.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

const char kPasteUsage[] =
    "usage: dropbasket paste [OPTIONS]\n"
    "  --settings FILE        the settings file\n"
    "  --target N             save into target row N instead of the current target\n"
    "  --to DIR               save into DIR, ignoring the settings' targets, with\n"
    "    --type text|html     how text is saved (default text)\n"
    "    --info LETTERS       U: keep the link, T: keep the text, when files come too\n"
    "  --primary              paste the primary selection instead of the clipboard\n";

namespace {

// Not derived from std::exception, so only the handler around ParseOptions takes it and turns it
// into exit code 2.
struct UsageError {
    std::string what;
};

// The optional fields tell an option left out from one given its default: --type text stores 0,
// yet still counts as given when the combinations are checked.
struct PasteOptions {
    std::string settings;
    std::optional<int> targetRow;
    std::optional<std::string> to;
    std::optional<int> type;
    std::optional<std::string> info;
    bool primary = false;
};

PasteOptions ParseOptions(int argc, char** argv)
{
    PasteOptions o;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--primary") {
            o.primary = true;
            continue;
        }
        if (arg != "--settings" && arg != "--target" && arg != "--to" && arg != "--type" && arg != "--info")
            throw UsageError{"unknown argument " + arg};
        if (i + 1 >= argc)
            throw UsageError{arg + " needs a value"};
        // The next word is the value whatever it looks like: --to --primary names a folder called
        // --primary.
        const std::string value = argv[++i];
        if (arg == "--settings") {
            o.settings = value;
        } else if (arg == "--target") {
            int row = 0;
            if (!platform::TryStrToInt(value, row) || row < 0)
                throw UsageError{"--target needs a row number"};
            o.targetRow = row;
        } else if (arg == "--to") {
            o.to = value;
        } else if (arg == "--type") {
            if (value != "text" && value != "html")
                throw UsageError{"--type is text or html"};
            o.type = value == "text" ? 0 : 1;
        } else {
            o.info = value;
        }
    }
    // Combinations are checked after the loop, so the order of the options does not matter.
    if (o.to && o.targetRow)
        throw UsageError{"--to and --target exclude each other"};
    if (!o.to && (o.type || o.info))
        throw UsageError{"--type and --info go with --to"};
    return o;
}

// An unset variable and an empty one give the same answer.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Qt ends the process when its window system has no display to talk to; say so instead.
bool HasDisplay()
{
    const std::string platform = Env("QT_QPA_PLATFORM");
    if (platform.empty())
        return !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty();
    // Only the start of the name is compared, so wayland-egl counts as wayland.
    if (platform.rfind("xcb", 0) == 0)
        return !Env("DISPLAY").empty();
    if (platform.rfind("wayland", 0) == 0)
        return !Env("WAYLAND_DISPLAY").empty();
    // Other platforms, such as offscreen, need neither variable.
    return true;
}

}  // namespace

// Returns 0 when at least one file was written and nothing failed, 2 for a bad command line and 1
// for everything else.
int RunPasteCommand(int argc, char** argv)
{
    PasteOptions options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "dropbasket paste: %s\n%s", e.what.c_str(), kPasteUsage);
        return 2;
    }
    if (!HasDisplay()) {
        std::fputs("dropbasket paste: the clipboard needs a display (DISPLAY is not set)\n", stderr);
        return 1;
    }

    int written = 0;
    std::optional<std::string> failure;
    try {
        std::optional<TargetItem> target;
        // With --to the settings are not consulted at all; the type falls back to 0, which is
        // text, and the info letters to none.
        if (options.to)
            target = TargetItem{"", *options.to, options.type.value_or(0), options.info.value_or("")};
        else
            target = SettingsTarget(options.settings, options.targetRow);
        if (!target) {
            MessageBoxA(nullptr, platform::Ansi("尚未定义存放目标，请先到选项里定义存放目标！").c_str(),
                        platform::Ansi("错误").c_str(), MB_OK | MB_ICONERROR);
            return 1;
        }

        // Has to come before the QGuiApplication, whose constructor loads Qt's platform plugin.
        ChooseWindowSystem();
        // Qt keeps references to these, so they are declared before the application and outlive
        // it. The command's own options are not passed on.
        int qtArgc = 1;
        char program[] = "dropbasket";
        char* qtArgv[] = {program, nullptr};
        QGuiApplication app(qtArgc, qtArgv);
        // A drop target swallows its handler's failures, so the handler keeps them to be told.
        TMOleDragDrop modd(nullptr);
        modd.SetOnSimpleDrop([&](TObject*, IDataObject* data, DWORD, POINTL, DWORD*, TMDropTypes types) {
            try {
                SaveDrop(data, types, modd, *target, [&](const std::string& path) {
                    // Flushed path by path, so a reader at the other end of a pipe learns of each
                    // file as it is saved.
                    std::printf("%s\n", path.c_str());
                    std::fflush(stdout);
                    ++written;
                });
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
        if (!PasteClipboard(options.primary ? QClipboard::Selection : QClipboard::Clipboard, modd.DropTarget())) {
            std::fputs("dropbasket paste: the clipboard holds nothing to save\n", stderr);
            return 1;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A failure outweighs files already written: two paths may have been printed and the exit code
    // is still 1.
    if (failure) {
        std::fprintf(stderr, "dropbasket paste: %s\n", failure->c_str());
        return 1;
    }
    if (written == 0) {
        std::fputs("dropbasket paste: nothing was saved\n", stderr);
        return 1;
    }
    return 0;
}
