#include "settings/NoTargetBox.h"

#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"

#include <QCoreApplication>

void ShowNoTargetBox(HWND owner)
{
    MessageBoxA(owner,
                platform::AnsiFromQString(QCoreApplication::translate("NoTargetBox", "尚未定义存放目标，请先到选项里定义存放目标！")).c_str(),
                platform::AnsiFromQString(QCoreApplication::translate("NoTargetBox", "错误")).c_str(), MB_OK | MB_ICONERROR);
}
