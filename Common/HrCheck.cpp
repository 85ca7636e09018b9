/*
 * Turns a failed system status into a question for the user and acts on the answer. CheckHResult
 * builds the message and passes it to ConfirmFailure; on Yes the same message goes to
 * RaiseFailure, which throws. With No, or after a debugger break, control returns to the caller
 * with the failed status, so callers must still cope with it.
 */
#include "Common/HrCheck.h"

#include "platform/posix/Exception.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/SystemMessage.h"

#include <cstdint>
#include <cstdio>

// Composed texts are cut to their buffers on purpose.
#pragma GCC diagnostic ignored "-Wformat-truncation"

namespace {

// Every composed text is cut to fit this buffer.
constexpr std::size_t kTextBuffer = 520;

}  // namespace

long CheckHResult(long status, const char* expression, const char* file, int line)
{
    if (status >= 0)
        return status;

    char fileText[kTextBuffer];
    std::snprintf(fileText, sizeof fileText, "%s", file ? file : "");

    char message[kTextBuffer];
    char* systemText = nullptr;
    // HRESULT is 32 bits: the status is shown as that value, not as a sign-extended long.
    const auto status32 = static_cast<std::int32_t>(status);
    // The system allocates systemText only when it knows the status, so LocalFree belongs to this
    // branch alone.
    if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                       static_cast<DWORD>(status32), LANG_USER_DEFAULT, reinterpret_cast<char*>(&systemText), 0,
                       nullptr)) {
        std::snprintf(message, sizeof message, "'%s': %s @ %s/%d", expression ? expression : "", systemText, fileText, line);
        LocalFree(systemText);
    } else {
        // The unsigned 32-bit step keeps a 64-bit long from printing leading Fs: 0x80004005
        // appears as 80004005 (-2147467259).
        std::snprintf(message, sizeof message, "(%s) Error: %lX (%ld) @ %s/%d", expression ? expression : "",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(status32)), static_cast<long>(status32),
                      fileText, line);
    }

    switch (ConfirmFailure("HRCHECK: ", message)) {
    case IDYES:
        // RaiseFailure never returns, so this case cannot run on into DebugBreak.
        RaiseFailure(message);
    case IDCANCEL:
        DebugBreak();
        break;
    default:
        break;
    }
    return status;
}

int ConfirmFailure(const char* caption, const char* text)
{
    char boxText[kTextBuffer];
    std::snprintf(boxText, sizeof boxText, "%s\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug",
                  text);
    return MessageBoxA(nullptr, boxText, caption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
}

void RaiseFailure(const char* text) { throw platform::Exception(text); }
