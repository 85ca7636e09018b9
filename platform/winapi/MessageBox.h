#pragma once
// Message boxes: one replaceable hook, so tests can answer and record every box,
// and the command line can print boxes instead of showing them.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/winapi/ComTypes.h"

// Buttons and icons of a box, as combined in its style.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONMASK = 0xF0;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// text and caption are 8-bit text in the system code page.
int MessageBoxA(HWND owner, const char* text, const char* caption, unsigned type);

namespace platform {

// Receives every box instead of the screen; answers with a button id. Texts are in the system code page.
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, unsigned type)>;

// Installs a hook (an empty one restores the default) and returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Shows a box on screen and answers with a button id; 0 when there is no screen to show it on.
using ScreenMessageBox = int (*)(HWND owner, const std::string& text, const std::string& caption, unsigned type);
// Installed by the programs that have a window system; none by default.
void SetScreenMessageBox(ScreenMessageBox show);

// The default when no hook is set: the screen's box when one is installed and can be shown,
// else the box printed to stderr as "CAPTION: TEXT", answered with its default button.
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned type);

// The application's standard error box for an exception that reached it.
void ShowException(const std::exception& e);
// The same box for the exception being handled (call it inside a catch block); one that is no
// std::exception shows an empty message.
void ShowCurrentException();

struct RaisedBox {
    std::string text;     // in the system code page
    std::string caption;
    unsigned type;
};

// While one exists, boxes raised on the thread that made it are kept here instead of shown,
// each answered with its default button: work off the user-interface thread hands its boxes
// over to be shown there later. The hook does not see them.
class BoxCollector {
public:
    BoxCollector();
    ~BoxCollector();
    BoxCollector(const BoxCollector&) = delete;
    BoxCollector& operator=(const BoxCollector&) = delete;

    std::vector<RaisedBox> Take() { return std::move(boxes_); }

private:
    friend int ::MessageBoxA(HWND, const char*, const char*, unsigned);
    BoxCollector* previous_;
    std::vector<RaisedBox> boxes_;
};

}  // namespace platform
