/*
 * Takes the address out of a shortcut file and starts xdg-open on it. The file must be small and
 * readable, then hold an address, and the address must be of an allowed kind; the first step that
 * fails ends in Refuse. A Qt application is made only there, for the message box, so opening a
 * good link needs no display connection in this process.
 */
#include "app/cli/desktop/OpenUrlCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/cli/PrintablePath.h"
#include "platform/posix/WholeFile.h"
#include "platform/winapi/CodePage.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"
#include "platform/posix/DisplayEnvironment.h"

const char kOpenUrlUsage[] = "usage: dropbasket open-url FILE\n";

namespace {

// An inclusive limit: a file of exactly 65536 bytes is still read.
constexpr std::uintmax_t kMaxShortcutBytes = 64 * 1024;

// Strips spaces and tabs only. The result points into the caller's text and is valid no longer
// than that text.
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The casts matter: std::tolower is undefined for negative values, which a plain char may hold for
// bytes above 127.
bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Why a link was not opened: for scripts in fixed English on standard error, for the user who
// double-clicked it in a box in the interface language.
struct Refusal {
    const char* printed;
    const char* shown;  // source text of the "OpenUrl" context
};

// QT_TRANSLATE_NOOP only marks a text for the translation files; Refuse looks the translation up
// when it is shown.
constexpr Refusal kUnreadable{"cannot read the link file", QT_TRANSLATE_NOOP("OpenUrl", "无法读取链接文件：")};
constexpr Refusal kNoAddress{"the link file holds no URL= address", QT_TRANSLATE_NOOP("OpenUrl", "链接文件里没有网址：")};
constexpr Refusal kOtherScheme{"only http, https, ftp and mailto addresses are opened",
                               QT_TRANSLATE_NOOP("OpenUrl", "只打开 http、https、ftp 和 mailto 网址，此链接未打开：")};
constexpr Refusal kNoOpener{"cannot start xdg-open", QT_TRANSLATE_NOOP("OpenUrl", "无法启动网页浏览器（xdg-open）：")};

// Gives back the exit status 1, so callers can return it directly. argc is a reference because
// QApplication keeps one for its lifetime and may lower the count as it takes its own options out
// of argv.
int Refuse(const Refusal& why, const std::string& file, int& argc, char** argv, const std::function<void()>& speak)
{
    // Printed before any window is made, so a script has the reason even without a display or
    // while the box waits to be closed.
    std::fprintf(stderr, "dropbasket open-url: %s: %s\n", PathFor(STDERR_FILENO, file).c_str(), why.printed);
    if (platform::HasDisplay()) {
        platform::ChooseWindowSystem();
        QApplication app(argc, argv);
        if (speak)
            speak();
        // Translated after speak has run; where no translation is found, translate gives back the
        // source text.
        const QString text = QCoreApplication::translate("OpenUrl", why.shown) + u'\n' + QString::fromLocal8Bit(file.c_str());
        MessageBoxA(nullptr, platform::AnsiFromQString(text).c_str(),
                    platform::AnsiFromQString(QCoreApplication::translate("OpenUrl", "错误")).c_str(),
                    MB_OK | MB_ICONERROR);
    }
    return 1;
}

}  // namespace

std::optional<QUrl> ShortcutUrl(std::string_view shortcut)
{
    bool inShortcut = false;
    while (!shortcut.empty()) {
        // A last line without a line end gives npos, which is cut back to the length of what is
        // left.
        const std::size_t end = std::min(shortcut.find_first_of("\r\n"), shortcut.size());
        const std::string_view line = Trimmed(shortcut.substr(0, end));
        shortcut.remove_prefix(end);
        if (!shortcut.empty())
            shortcut.remove_prefix(shortcut.starts_with("\r\n") ? 2 : 1);
        // Each line starting with a bracket sets the flag anew, so a URL line in a later,
        // different section is not taken.
        if (line.starts_with('[')) {
            inShortcut = SameLetters(line, "[InternetShortcut]");
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inShortcut || equals == std::string_view::npos || !SameLetters(Trimmed(line.substr(0, equals)), "URL"))
            continue;
        const std::string value = platform::AnsiToUtf8(Trimmed(line.substr(equals + 1)));
        if (value.empty())
            return std::nullopt;
        // In strict mode a malformed address becomes an invalid QUrl, which IsOpenableUrl refuses,
        // where the tolerant mode would try to mend it.
        return QUrl(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())), QUrl::StrictMode);
    }
    return std::nullopt;
}

// The scheme alone is not enough: "http:/x" has no host and "mailto:" no path, so both are
// refused.
bool IsOpenableUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp")
        return !url.host().isEmpty();
    return scheme == u"mailto" && !url.path().isEmpty();
}

int RunOpenUrl(int& argc, char** argv, const std::function<void()>& speak)
{
    // The program and the command are the first two words, so exactly one file name, not empty,
    // makes three.
    if (argc != 3 || argv[2][0] == '\0') {
        std::fputs(kOpenUrlUsage, stderr);
        return 2;
    }
    const std::string file = argv[2];
    // A shortcut is a few lines; anything else named so (a device, a pipe, a huge file) is not one.
    std::error_code ec;
    // The type is tested first, so a pipe or device is not opened. With ec given, errors do not
    // throw, and a failed file_size answers the largest value, which is over the limit as well.
    const bool small = std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) <= kMaxShortcutBytes;
    const std::optional<std::string> shortcut = small && !ec ? platform::ReadWholeFile(file) : std::nullopt;
    if (!shortcut)
        return Refuse(kUnreadable, file, argc, argv, speak);
    const std::optional<QUrl> url = ShortcutUrl(*shortcut);
    if (!url)
        return Refuse(kNoAddress, file, argc, argv, speak);
    if (!IsOpenableUrl(*url))
        return Refuse(kOtherScheme, file, argc, argv, speak);
    // Percent-encoded, the address holds no character a handler could take for anything else.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url->toString(QUrl::FullyEncoded)}))
        return Refuse(kNoOpener, file, argc, argv, speak);
    // Tells that xdg-open was started, not that a page opened: it runs detached and its result is
    // not awaited.
    return 0;
}
