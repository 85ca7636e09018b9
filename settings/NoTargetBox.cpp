/*
 * Shows one missing-target message in two boxes, one that only informs and one that asks to open
 * Options.
 */
#include "settings/NoTargetBox.h"

#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"

#include <QCoreApplication>

namespace {

// Looked up on each call, so the text follows the translator installed at that moment.
QString NoTargetText()
{
    return QCoreApplication::translate("NoTargetBox", "尚未定义存放目标，请先到选项里定义存放目标！");
}

QString ErrorCaption() { return QCoreApplication::translate("NoTargetBox", "错误"); }

}  // namespace

void ShowNoTargetBox(HWND owner)
{
    MessageBoxA(owner, platform::AnsiFromQString(NoTargetText()).c_str(), platform::AnsiFromQString(ErrorCaption()).c_str(),
                MB_OK | MB_ICONERROR);
}

bool OfferOptionsForNoTarget(HWND owner)
{
    const QString text = NoTargetText() + QStringLiteral("\n\n") +
                         QCoreApplication::translate("NoTargetBox", "现在打开选项吗？");
    // A result other than IDYES counts as a refusal.
    return MessageBoxA(owner, platform::AnsiFromQString(text).c_str(), platform::AnsiFromQString(ErrorCaption()).c_str(),
                       MB_YESNO | MB_ICONERROR) == IDYES;
}
