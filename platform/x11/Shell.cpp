/*
 * Opens a file or address with the desktop's handler and answers in ShellExecute's manner, where
 * values above 32 mean success.
 */
#include "platform/x11/Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cstring>

#include "platform/winapi/QtAnsi.h"

namespace {
// Not a handle to anything; it need only be greater than 32.
constexpr HINSTANCE kOpened = 42;
}

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char*, const char*, int)
{
    if (!file || !*file || (operation && std::strcmp(operation, "open") != 0))
        return SE_ERR_NOASSOC;
    const QString target = platform::QStringFromAnsi(file);
    const QUrl url = QUrl::fromUserInput(target);
    if (!url.isValid())
        return SE_ERR_FILE_NOT_FOUND;
    return QDesktopServices::openUrl(url) ? kOpened : SE_ERR_NOASSOC;
}
