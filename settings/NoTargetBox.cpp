#include "settings/NoTargetBox.h"

#include "platform/CodePage.h"
#include "platform/MessageBox.h"

void ShowNoTargetBox(HWND owner)
{
    MessageBoxA(owner, platform::Ansi("尚未定义存放目标，请先到选项里定义存放目标！").c_str(),
                platform::Ansi("错误").c_str(), MB_OK | MB_ICONERROR);
}
