/*
 * Turns drops into single text lines and back, and manages the log that holds them. Appending
 * encodes a record once, writes it, then checks that the log's name still leads to the file
 * written, and otherwise writes the same line again. Taking in starts with ClaimPendingLogs, which
 * renames the live log and lists the renamed ones; the bytes of those logs are what
 * DecodePendingDrops reads. No lock is held between the two sides: they rely on the rename, on
 * single appending writes and on the key in each record.
 */
#include "app/history/PendingDrops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLead = "drop";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kTaken = ".taken-";
// An appender whose log keeps being taken from under it gives up after this many tries.
constexpr int kAppendTries = 8;

// Escaping leaves a raw tab or line break to mean only the end of a field or a record, so paths
// holding either survive. The closing tab is part of the field's form.
void Escaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    out += '\t';
}

void Number(std::string& out, std::int64_t value)
{
    out += std::to_string(value);
    out += '\t';
}

// Refuses a backslash at the very end or before an unknown letter; text then holds only the part
// read so far.
bool Unescaped(std::string_view field, std::string& text)
{
    text.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case '\\': text += '\\'; break;
        case 't': text += '\t'; break;
        case 'n': text += '\n'; break;
        default: return false;
        }
    }
    return true;
}

// The number must fill the whole field: an empty one, "12x" or a value too large for 64 bits is
// refused.
bool Parsed(std::string_view field, std::int64_t& value)
{
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size();
}

// Empty fields are kept, so an empty origin still holds its place: n tabs give n + 1 fields.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos)
            return fields;
        at = tab + 1;
    }
}

// A record has ten fixed fields and three for each path. With two paths that makes 16: the paths
// fill fields 9 to 14 and the end mark is field 15. The size test comes first because the fixed
// indexes after it need those fields. On false, drop may be partly filled and must not be used.
bool Decoded(std::string_view line, PendingDrop& drop)
{
    const std::vector<std::string_view> f = Fields(line);
    std::int64_t count = 0, undone = 0;
    if (f.size() < 10 || f.front() != kLead || f.back() != kEnd || !Parsed(f[1], drop.key) || drop.key <= 0 ||
        !Parsed(f[2], drop.record.timeMs) || !Unescaped(f[3], drop.record.target) ||
        !Unescaped(f[4], drop.record.folder) || !Unescaped(f[5], drop.record.origin) ||
        !Unescaped(f[6], drop.record.source) || !Parsed(f[7], undone) || !Parsed(f[8], count) || count < 0 ||
        f.size() != 10 + 3 * static_cast<std::size_t>(count))
        return false;
    drop.record.undone = undone != 0;
    drop.record.paths.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < drop.record.paths.size(); ++i) {
        SavedPath& path = drop.record.paths[i];
        if (!Unescaped(f[9 + 3 * i], path.path) || !Parsed(f[10 + 3 * i], path.size) ||
            !Parsed(f[11 + 3 * i], path.mtimeNs))
            return false;
    }
    return true;
}

std::int64_t NewKey()
{
    std::uint64_t bits = 0;
    // Without random bytes, the clock is mixed with the process id in the upper bits, so two
    // processes at the same tick still get different keys.
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<std::uint64_t>(::getpid()) << 40);
    // The shift clears the sign bit and 0 becomes 1, which keeps the key positive as Decoded
    // demands.
    const auto key = static_cast<std::int64_t>(bits >> 1);
    return key == 0 ? 1 : key;
}

// A short write counts as failure and is not continued, since another process could append between
// the two pieces.
bool WriteWhole(int fd, const std::string& bytes)
{
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    return written == static_cast<ssize_t>(bytes.size());
}

}  // namespace

std::string PendingLogName(const std::string& historyFile) { return historyFile + ".pending"; }

std::string EncodePendingDrop(const PendingDrop& drop)
{
    const DropRecord& r = drop.record;
    std::string line = "\n";
    Escaped(line, kLead);
    Number(line, drop.key);
    Number(line, r.timeMs);
    Escaped(line, r.target);
    Escaped(line, r.folder);
    Escaped(line, r.origin);
    Escaped(line, r.source);
    Number(line, r.undone ? 1 : 0);
    Number(line, static_cast<std::int64_t>(r.paths.size()));
    for (const SavedPath& path : r.paths) {
        Escaped(line, path.path);
        Number(line, path.size);
        Number(line, path.mtimeNs);
    }
    // No tab follows the mark, so the last field is exactly "end". A record without paths thus has
    // nine tabs and ten fields.
    line += kEnd;
    line += '\n';
    return line;
}

std::vector<PendingDrop> DecodePendingDrops(std::string_view log)
{
    std::vector<PendingDrop> drops;
    for (std::size_t at = 0; at < log.size();) {
        // A last line without its line break runs to the end of the log; if its end mark is there,
        // it still counts.
        const std::size_t end = std::min(log.find('\n', at), log.size());
        // Only the whole record has its count of fields and the end mark last; a torn one lacks
        // one of them, whatever byte it was cut after.
        PendingDrop drop;
        // The break leading each record leaves empty lines between records, and these are skipped
        // here.
        if (end > at && Decoded(log.substr(at, end - at), drop))
            drops.push_back(std::move(drop));
        at = end + 1;
    }
    return drops;
}

Appended AppendPendingDrop(const std::string& historyFile, const DropRecord& record)
{
    const std::string log = PendingLogName(historyFile);
    // Encoded once, outside the loop, so that each retry carries the same key and can be
    // recognised as a copy.
    const std::string line = EncodePendingDrop({NewKey(), record});
    for (int tries = 0; tries < kAppendTries; ++tries) {
        int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        // With O_CREAT, this error points to a missing folder, so the folder is made and the open
        // tried once more.
        if (fd < 0 && errno == ENOENT) {
            std::error_code ec;
            fs::create_directories(fs::path(log).parent_path(), ec);
            fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        }
        if (fd < 0)
            return Appended::No;
        // One write: appends of other processes never come between its bytes.
        const bool whole = WriteWhole(fd, line);
        struct stat written {}, now {};
        // Device and inode tell whether the name still leads to the file just written. A log
        // renamed or removed meanwhile fails this test, and the next try opens a new one.
        const bool stayed = ::fstat(fd, &written) == 0 && ::stat(log.c_str(), &now) == 0 &&
                            written.st_dev == now.st_dev && written.st_ino == now.st_ino;
        ::close(fd);
        // Tested before stayed, so a failed write ends the call and is not tried again.
        if (!whole)
            return Appended::No;
        // The size was read after the write, so it includes this record.
        if (stayed)
            return static_cast<std::uintmax_t>(written.st_size) > kFullPendingLog ? Appended::LogFull : Appended::Yes;
        // Taken meanwhile, before or after this write was read: written again, the key answers for it.
    }
    return Appended::No;
}

std::vector<std::string> ClaimPendingLogs(const std::string& historyFile)
{
    const std::string log = PendingLogName(historyFile);
    const fs::path place = fs::path(log).parent_path();
    const std::string prefix = fs::path(log).filename().string() + std::string(kTaken);
    // The claimed name sorts by the time it was taken, so older logs come first.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    char stamp[48];
    // Padding to 20 digits makes the order of names the order of times; unpadded, 10 would sort
    // before 9. The process id keeps two takers at the same nanosecond apart.
    const auto length = std::snprintf(stamp, sizeof stamp, "%020lld-%d", static_cast<long long>(ns), ::getpid());
    const fs::path claimed = place / (prefix + std::string(stamp, static_cast<std::size_t>(length)));
    // A failed rename, as when there is no live log, does not end the call: logs left from earlier
    // are still listed.
    const bool live = ::rename(log.c_str(), claimed.c_str()) == 0;

    std::vector<std::string> logs;
    // A history file named without a folder has an empty parent, which stands for the current one.
    // If the folder cannot be listed, the log just renamed is still handed back.
    DIR* dir = ::opendir(place.empty() ? "." : place.c_str());
    if (!dir)
        return live ? std::vector<std::string>{claimed.string()} : logs;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name).substr(0, prefix.size()) == prefix)
            logs.push_back((place / entry->d_name).string());
    ::closedir(dir);
    // readdir promises no order; the names share their prefix, so the time stamp decides.
    std::sort(logs.begin(), logs.end());
    return logs;
}
