#include "platform/winapi/MessageBox.h"

#include "platform/posix/Exception.h"
#include "platform/winapi/QtAnsi.h"


#include <cstdio>

namespace platform {
namespace {

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

ScreenMessageBox& Screen()
{
    static ScreenMessageBox screen = nullptr;
    return screen;
}

thread_local BoxCollector* collector = nullptr;

int DefaultAnswer(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

}  // namespace

BoxCollector::BoxCollector() : previous_(collector) { collector = this; }

BoxCollector::~BoxCollector() { collector = previous_; }

void SetScreenMessageBox(ScreenMessageBox show) { Screen() = show; }

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    MessageBoxHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned type)
{
    if (const ScreenMessageBox screen = Screen())
        if (const int answer = screen(owner, text, caption, type))
            return answer;
    std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(caption).c_str(), AnsiToUtf8(text).c_str());
    return DefaultAnswer(type);
}

void ShowException(const std::exception& e)
{
    MessageBoxA(nullptr, e.what(), "dropbasket", MB_OK | MB_ICONERROR);
}

void ShowCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception(""));
    }
}

}  // namespace platform

int MessageBoxA(HWND owner, const char* text, const char* caption, unsigned type)
{
    std::string t = text ? text : "";
    std::string c = caption ? caption : "";
    if (platform::BoxCollector* kept = platform::collector) {
        kept->boxes_.push_back({std::move(t), std::move(c), type});
        return platform::DefaultAnswer(type);
    }
    if (const auto& hook = platform::Hook())
        return hook(t, c, type);
    return platform::ShowMessageBox(owner, t, c, type);
}
