#include "app/Autostart.h"

#include <filesystem>

#include <QCoreApplication>
#include <QString>
#include <QSaveFile>

#include "platform/posix/Exception.h"
#include "platform/winapi/QtAnsi.h"
#include "platform/posix/Utf8.h"
#include "settings/SettingsPath.h"

namespace fs = std::filesystem;

namespace {

std::string RunningProgram()
{
    const std::string exe = ExecutablePath();
    // The Qt path is only the fallback for when ExecutablePath gives nothing.
    return exe.empty() ? QCoreApplication::applicationFilePath().toStdString() : AutostartProgram(exe);
}


bool HoldsControls(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// The path as a message can show it: control characters and stray bytes as \xNN.
std::string Shown(const std::string& text)
{
    std::string shown;
    // Validity is judged for the whole text: in valid UTF-8 the high bytes are kept readable,
    // otherwise each of them is escaped. A line feed shows as \x0A.
    const bool utf8 = platform::IsUtf8(text);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80)) {
            static const char digits[] = "0123456789ABCDEF";
            shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

void CheckWritable(const std::string& path, const QString& what)
{
    if (HoldsControls(path) || !platform::IsUtf8(path))
        throw platform::Exception(platform::AnsiFromQString(
            QCoreApplication::translate("Autostart", "无法登录时启动：%1的路径含有控制字符或不是 UTF-8，自启动项无法写入它：")
                .arg(what)) + Shown(path));
}

std::string AutostartIn(const std::string& configFolder)
{
    return (fs::path(configFolder) / "autostart" / "dropbasket.desktop").string();
}

}  // namespace

std::string AutostartFile(const std::string& xdgConfigHome, const std::string& home)
{
    return AutostartIn(UserConfigFolder(xdgConfigHome, home));
}

std::string AutostartFile()
{
    return AutostartIn(UserConfigFolder());
}

std::string DesktopExecArgument(const std::string& argument)
{
    // Reserved characters make the launcher's quoting rule apply; inside quotes the characters
    // " ` $ and the backslash take a backslash. The key's own string escapes then double every
    // backslash, and % becomes %% so no field code is seen.
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    // An empty argument is quoted as well; as "" it remains an argument instead of vanishing from
    // the line.
    if (!argument.empty() && argument.find_first_of(reserved) == std::string::npos) {
        quoted = argument;
    } else {
        quoted = "\"";
        for (char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    std::string value;
    // This second pass must follow the quoting, since it also doubles the backslashes added there:
    // a$b becomes "a\$b" above and "a\\$b" here. A lone % needs no quotes, so 50% simply becomes
    // 50%%.
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

std::string AutostartEntry(const std::string& program, const std::string& settingsFile)
{
    // Both paths are checked before any text is built, so a path that cannot be written raises
    // instead of giving a broken entry.
    CheckWritable(program, QCoreApplication::translate("Autostart", "程序"));
    CheckWritable(settingsFile, QCoreApplication::translate("Autostart", "设置文件"));
    std::string exec = DesktopExecArgument(program);
    if (!settingsFile.empty())
        exec += " --settings " + DesktopExecArgument(settingsFile);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Drop Basket\n"
           "Name[zh_CN]=拖放篮\n"
           "Comment=Save what you drop or paste on a small basket as files\n"
           "Comment[zh_CN]=把拖放或粘贴到小篮子上的内容保存为文件\n"
           "Exec=" + exec + "\n"
           "Icon=dropbasket\n"
           "Terminal=false\n"
           "StartupNotify=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string AutostartProgram(const std::string& executablePath)
{
    static const std::string deleted = " (deleted)";
    // The path must be longer than the suffix, so the result is never empty. The suffix is removed
    // once: /opt/app (deleted) gives /opt/app.
    if (executablePath.size() > deleted.size() &&
        executablePath.compare(executablePath.size() - deleted.size(), deleted.size(), deleted) == 0)
        return executablePath.substr(0, executablePath.size() - deleted.size());
    return executablePath;
}

bool IsAutostartOn()
{
    std::error_code ec;
    // With the error code, a folder that cannot be examined counts as off instead of throwing.
    return fs::exists(AutostartFile(), ec);
}

void SetAutostart(bool on)
{
    const std::string file = AutostartFile();
    std::error_code ec;
    if (!on) {
        // Removing a file that is not there sets no error, so switching off twice is harmless.
        fs::remove(file, ec);
        if (ec)
            throw platform::Exception("Cannot remove " + file + ": " + ec.message());
        return;
    }
    // The error is not looked at here: if the folder is still missing, opening the file below
    // fails and raises.
    fs::create_directories(fs::path(file).parent_path(), ec);
    // Built before the file is opened, so an exception from the path checks leaves an existing
    // entry untouched.
    const std::string entry = AutostartEntry(RunningProgram(), SettingsFileGiven() ? SettingsFileName() : "");
    // Data goes to a temporary file that replaces the entry only at commit; on a failed write the
    // previous entry stays.
    QSaveFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly) || out.write(entry.data(), static_cast<qint64>(entry.size())) != static_cast<qint64>(entry.size()) ||
        !out.commit())
        throw platform::Exception("Cannot write " + file);
}
