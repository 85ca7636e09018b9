#include "platform/winapi/IniFile.h"

#include "platform/winapi/CodePage.h"
#include "platform/posix/Exception.h"
#include "platform/posix/Numbers.h"
#include "platform/posix/ProcessUmask.h"
#include "platform/posix/WholeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

namespace platform {
namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::size_t kMaxValueChars = 2047;
constexpr std::size_t kKeyNamesBuffer = 16 * 1024;

std::string_view Trim(std::string_view s)
{
    const char* blanks = " \t\r";
    std::size_t first = s.find_first_not_of(blanks);
    if (first == npos)
        return {};
    std::size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The name of a "[name]" header line; false for any other line.
bool SectionHeader(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    name = Trim(line.substr(0, line.find(']')));
    return true;
}

// Key and value of a "key=value" line; false for blank lines, comments and lines without "=".
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '[')
        return false;
    std::size_t eq = line.find('=');
    if (eq == npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}

std::string Limited(std::string_view value)
{
    std::size_t pos = 0;
    for (std::size_t chars = 0; pos < value.size() && chars < kMaxValueChars; ++chars)
        pos += AnsiCharLength(value, pos);
    return std::string(value.substr(0, pos));
}

[[noreturn]] void RefuseWrite(const std::string& fileName)
{
    throw Exception("Unable to write to " + fileName);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != npos; }

void RefuseLineBreaks(const std::string& fileName, std::string_view section, std::string_view key,
                      std::string_view value)
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        throw Exception("Unable to write to " + fileName + ": [" + std::string(section) + "] " + std::string(key) +
                        " holds a line break");
}

// The temporary files of this writer are named ".<file name>.XXXXXX" beside the file.
bool IsTempFileOf(const std::string& name, const std::string& fileName)
{
    const std::string prefix = "." + fileName + ".";
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Whether path still names the file open as fd.
bool StillNamed(int fd, const std::string& path)
{
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
}

// A writer holds a lock on its temporary file until the rename; an unlocked one was left by a
// killed writer and goes.
void RemoveStrayTempFiles(const std::filesystem::path& target)
{
    std::error_code ec;
    const std::string fileName = target.filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        const std::string path = entry.path().string();
        if (!IsTempFileOf(entry.path().filename().string(), fileName))
            continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// A new temporary file beside target, locked; -1 when none can be made.
int CreateTempFile(const std::filesystem::path& target, std::string& temp)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // A cleaner may have taken the file between its creation and the lock: then make another.
        if (::flock(fd, LOCK_EX) == 0 && StillNamed(fd, temp))
            return fd;
        ::close(fd);
    }
    return -1;
}

std::vector<std::string> ReadLines(const std::string& fileName)
{
    std::vector<std::string> lines;
    const std::optional<std::string> read = ReadWholeFile(fileName);
    if (!read)
        return lines;
    const std::string& content = *read;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

mode_t NewFileMode() { return 0666 & ~ProcessUmask(); }

}  // namespace


IniFile::IniFile(std::string fileName)
    : fileName_(std::filesystem::absolute(fileName).lexically_normal().string()),
      lines_(ReadLines(fileName_))
{
}

std::size_t IniFile::FindSection(std::string_view section) const
{
    std::string_view name;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (SectionHeader(lines_[i], name) && SameName(name, section))
            return i;
    return npos;
}

std::size_t IniFile::SectionEnd(std::size_t header) const
{
    std::string_view name;
    std::size_t i = header + 1;
    while (i < lines_.size() && !SectionHeader(lines_[i], name))
        ++i;
    return i;
}

std::size_t IniFile::FindKey(std::size_t header, std::string_view key) const
{
    std::string_view k, v;
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (KeyLine(lines_[i], k, v) && SameName(k, key))
            return i;
    return npos;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    std::size_t header = FindSection(section);
    if (header == npos)
        return std::string(def);
    std::size_t line = FindKey(header, key);
    if (line == npos)
        return std::string(def);
    std::string_view k, v;
    KeyLine(lines_[line], k, v);
    return Limited(v);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    int value;
    return TryStrToInt(ReadString(section, key, ""), value) ? value : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    std::size_t header = FindSection(section);
    if (header == npos)
        return keys;
    // The names are listed NUL-terminated after one another, with a final NUL, in a fixed buffer.
    std::size_t used = 1;
    std::string_view k, v;
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (!KeyLine(lines_[i], k, v))
            continue;
        if (used + k.size() + 1 > kKeyNamesBuffer)
            break;
        used += k.size() + 1;
        keys.emplace_back(k);
    }
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::string& key : ReadSection(section)) {
        std::string value = ReadString(section, key, "");
        entries.emplace_back(std::move(key), std::move(value));
    }
    return entries;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    RefuseLineBreaks(fileName_, section, key, value);
    std::vector<std::string> lines = lines_;
    std::string entry = std::string(key) + "=" + std::string(value);
    std::size_t header = FindSection(section);
    if (header == npos) {
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::move(entry));
    } else if (std::size_t line = FindKey(header, key); line != npos) {
        lines[line] = std::move(entry);
    } else {
        // After the section's last non-blank line, so blank lines keep separating sections.
        std::size_t at = SectionEnd(header);
        while (at > header + 1 && Trim(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    }
    Store(std::move(lines));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section)
{
    if (FindSection(section) == npos)
        return;
    std::vector<std::string> kept;
    std::string_view name;
    bool erasing = false;
    for (const std::string& line : lines_) {
        if (SectionHeader(line, name))
            erasing = SameName(name, section);
        if (!erasing)
            kept.push_back(line);
    }
    Store(std::move(kept));
}

IniFile::Batch::Batch(IniFile& ini) : ini_(ini), before_(ini.lines_)
{
    ini_.batching_ = true;
    ini_.batchChanged_ = false;
}

IniFile::Batch::~Batch()
{
    if (!open_)
        return;
    ini_.batching_ = false;
    ini_.lines_ = std::move(before_);
}

void IniFile::Batch::Commit()
{
    if (!open_)
        return;
    open_ = false;
    ini_.batching_ = false;
    if (!ini_.batchChanged_)
        return;
    try {
        ini_.Replace(ini_.lines_);
    } catch (...) {
        ini_.lines_ = std::move(before_);
        throw;
    }
}

void IniFile::Store(std::vector<std::string> lines)
{
    if (batching_) {
        lines_ = std::move(lines);
        batchChanged_ = true;
        return;
    }
    Replace(lines);
    lines_ = std::move(lines);
}

void IniFile::Replace(const std::vector<std::string>& lines) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Through a link the file it points to is replaced, not the link. A file that does not
    // exist yet is no link, though is_symlink reports it with an error code.
    fs::path target = fileName_;
    if (fs::is_symlink(fileName_, ec)) {
        target = fs::canonical(fileName_, ec);
        if (ec)
            RefuseWrite(fileName_);
    }

    // A file without write permission is read-only, as for its owner, also when running as root.
    mode_t mode = NewFileMode();
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            RefuseWrite(fileName_);
        mode = st.st_mode & 07777;
    }

    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";

    RemoveStrayTempFiles(target);
    std::string temp;
    int fd = CreateTempFile(target, temp);
    if (fd < 0)
        RefuseWrite(fileName_);
    // Renamed while still open, so the lock keeps cleaners away until the name is gone.
    const bool ok = WriteAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 &&
                    ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    ::close(fd);
    if (!ok)
        RefuseWrite(fileName_);
    // The rename itself reaches the disk with the folder.
    if (int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace platform
