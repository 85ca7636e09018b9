#include "app/OpenFolder.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "platform/MessageBox.h"
#include "platform/QtAnsi.h"

namespace {

void Tell(const QString& what, const std::string& folder)
{
    MessageBoxA(nullptr, (platform::AnsiFromQString(what) + "\n" + folder).c_str(),
                platform::AnsiFromQString(QCoreApplication::translate("OpenFolder", "错误")).c_str(),
                MB_OK | MB_ICONERROR);
}

}  // namespace

bool OpenTargetFolder(const std::string& folder)
{
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        Tell(QCoreApplication::translate("OpenFolder", "目标文件夹不存在："), folder);
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(platform::QStringFromAnsi(folder)))) {
        Tell(QCoreApplication::translate("OpenFolder", "无法打开目标文件夹："), folder);
        return false;
    }
    return true;
}
