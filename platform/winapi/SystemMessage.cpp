/*
 * Answers status codes with fixed English texts, and stops in a debugger on request. A lookup by
 * code finds the text, which is then copied either into the caller's buffer or into a malloc'ed
 * block that the caller owns. Such a block goes back through LocalFree, which calls the matching
 * free.
 */
#include "platform/winapi/SystemMessage.h"

#include "platform/posix/WholeFile.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct SystemText {
    HRESULT status;
    const char* text;
};

constexpr SystemText kSystemTexts[] = {
    {E_FAIL, "Unspecified error\r\n"},
    {E_NOINTERFACE, "No such interface supported\r\n"},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.\r\n"},
    {E_INVALIDARG, "The parameter is incorrect.\r\n"},
    {DRAGDROP_E_NOTREGISTERED, "Trying to revoke a drop target that has not been registered\r\n"},
    {DRAGDROP_E_ALREADYREGISTERED, "This window has already been registered as a drop target\r\n"},
    {DRAGDROP_E_INVALIDHWND, "Invalid window handle\r\n"},
};

const char* TextFor(DWORD messageId)
{
    for (const SystemText& entry : kSystemTexts)
        if (static_cast<DWORD>(entry.status) == messageId)
            return entry.text;
    return nullptr;
}

bool DebuggerAttached()
{
    // The kernel reports TracerPid 0 when nothing traces the process. The 11 skips the newline,
    // the name and the colon; a file that cannot be read gives an empty string and counts as no
    // debugger.
    const std::string status = platform::ReadWholeFile("/proc/self/status").value_or("");
    const std::size_t at = status.find("\nTracerPid:");
    return at != std::string::npos && std::strtol(status.c_str() + at + 11, nullptr, 10) != 0;
}

}  // namespace

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size, va_list*)
{
    const char* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? TextFor(messageId) : nullptr;
    if (!text || !buffer)
        return 0;
    std::size_t length = std::strlen(text);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        auto* copy = static_cast<char*>(std::malloc(length + 1));
        if (!copy)
            return 0;
        std::memcpy(copy, text, length + 1);
        *reinterpret_cast<char**>(buffer) = copy;
        return static_cast<DWORD>(length);
    }
    // The NUL counts towards size: the text for DRAGDROP_E_INVALIDHWND has 23 characters, so it
    // needs a size of 24. A short buffer is left untouched.
    if (length + 1 > size)
        return 0;
    std::memcpy(buffer, text, length + 1);
    return static_cast<DWORD>(length);
}

HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

void DebugBreak()
{
    // Unhandled, SIGTRAP ends the process, hence the check for a tracer first.
    if (DebuggerAttached())
        std::raise(SIGTRAP);
}
