/*
 * Converts between local paths and file URIs. LocalFilePaths decodes a whole uri-list, splits it
 * into lines and hands each to LocalFilePath, which accepts only absolute paths on this machine.
 * Entries that give no path are left out; the others keep their order and duplicates.
 */
#include "platform/x11/FileUri.h"

#include "platform/winapi/ClipboardBlocks.h"
#include "platform/posix/Numbers.h"

#include <strings.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

namespace platform {

namespace {

bool IsThisMachine(std::string_view host)
{
    if (host.empty() || (host.size() == 9 && strncasecmp(host.data(), "localhost", 9) == 0))
        return true;
    char name[256] = {};
    // The view is not NUL-terminated, so the lengths must match before the bytes are compared.
    return ::gethostname(name, sizeof name - 1) == 0 && host.size() == std::char_traits<char>::length(name) &&
           strncasecmp(host.data(), name, host.size()) == 0;
}

std::string_view Trimmed(std::string_view line)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && space(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && space(line.back()))
        line.remove_suffix(1);
    return line;
}

}  // namespace

std::optional<std::string> LocalFilePath(std::string_view uri)
{
    if (uri.size() < 5 || strncasecmp(uri.data(), "file:", 5) != 0)
        return std::nullopt;
    uri.remove_prefix(5);
    // Cut before decoding, so an escaped mark stays in the name: "/a%23b?x" gives "/a#b".
    uri = uri.substr(0, uri.find_first_of("?#"));
    if (uri.substr(0, 2) == "//") {
        uri.remove_prefix(2);
        const std::size_t slash = uri.find('/');
        if (slash == std::string_view::npos || !IsThisMachine(uri.substr(0, slash)))
            return std::nullopt;
        uri.remove_prefix(slash);
    }
    if (uri.empty() || uri.front() != '/')
        return std::nullopt;

    std::string path;
    path.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // A "%" without two hex digits is kept as it stands; "%41" gives 4 << 4 | 1 = 0x41, "A".
        const int high = uri[i] == '%' && i + 2 < uri.size() ? HexDigit(uri[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(uri[i + 2]) : -1;
        if (low < 0) {
            path.push_back(uri[i]);
            continue;
        }
        const char byte = static_cast<char>(high << 4 | low);
        // A NUL would end the path early in system calls, so the whole URI is refused.
        if (byte == '\0')
            return std::nullopt;
        path.push_back(byte);
        i += 2;
    }
    return path;
}

std::string FileUriOf(std::string_view path)
{
    // Slashes stay, other special bytes are escaped: "/a b" gives "/a%20b". The path must be
    // absolute, else its first part would read as a host.
    const QByteArray encoded =
        QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding(QByteArrayLiteral("/"));
    return "file://" + encoded.toStdString();
}

std::vector<std::string> LocalFilePaths(std::string_view uriList)
{
    // Owns the decoded text that uriList then points into, so it must outlive the loop.
    std::string utf8;
    if (IsUtf16Payload(uriList)) {
        const QByteArray text = DecodeMimeText(QByteArray(uriList.data(), static_cast<qsizetype>(uriList.size()))).toUtf8();
        utf8.assign(text.constData(), static_cast<std::size_t>(text.size()));
        uriList = utf8;
    }
    std::vector<std::string> paths;
    while (!uriList.empty()) {
        // Either character ends a line, so "\r\n" leaves an empty line that is skipped.
        const std::size_t end = uriList.find_first_of("\r\n");
        const std::string_view line = Trimmed(uriList.substr(0, end));
        uriList.remove_prefix(end == std::string_view::npos ? uriList.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (auto path = LocalFilePath(line.substr(0, line.find('\0'))))
            paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace platform
