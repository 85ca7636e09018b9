#include "app/OpenFolder.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"
#include "platform/x11/FileUri.h"

namespace {

void Tell(const QString& what, const std::string& folder)
{
    MessageBoxA(nullptr, (platform::AnsiFromQString(what) + "\n" + folder).c_str(),
                platform::AnsiFromQString(QCoreApplication::translate("OpenFolder", "错误")).c_str(),
                MB_OK | MB_ICONERROR);
}

// The folder's own bytes, percent-encoded: a name that is not text in any code page still
// names the folder, and a relative path is taken from where the basket runs, not from wherever
// the opener starts.
QUrl FolderUrl(const std::string& folder)
{
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(folder, ec).lexically_normal().string();
    if (ec)
        absolute = folder;
    return QUrl::fromEncoded(QByteArray::fromStdString(platform::FileUriOf(absolute)), QUrl::StrictMode);
}

}  // namespace

bool OpenTargetFolder(const std::string& folder)
{
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        Tell(QCoreApplication::translate("OpenFolder", "目标文件夹不存在："), folder);
        return false;
    }
    if (!QDesktopServices::openUrl(FolderUrl(folder))) {
        Tell(QCoreApplication::translate("OpenFolder", "无法打开目标文件夹："), folder);
        return false;
    }
    return true;
}
