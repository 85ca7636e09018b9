#include "app/saving/ProcessActivity.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// More than a program reads and writes while it waits: its X connection, a progress display.
constexpr std::uint64_t kIoAtWork = 1 << 20;

// utime, stime, cutime and cstime of /proc/PID/stat: fields 14 to 17, after the name in parentheses.
std::optional<std::uint64_t> StatTicks(const std::string& pid)
{
    std::ifstream file("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    std::uint64_t utime = 0, stime = 0;
    std::int64_t cutime = 0, cstime = 0;
    if (!(fields >> utime >> stime >> cutime >> cstime))
        return std::nullopt;
    return utime + stime + static_cast<std::uint64_t>(cutime + cstime);
}

// What it read and wrote, in bytes: reading through an archive on a slow disk takes little processor time.
std::uint64_t IoBytes(const std::string& pid)
{
    std::ifstream file("/proc/" + pid + "/io");
    std::string key;
    std::uint64_t value = 0, sum = 0;
    while (file >> key >> value)
        if (key == "rchar:" || key == "wchar:")
            sum += value;
    return sum;
}

}  // namespace

ProcessActivity::ProcessActivity(int pid) : pid_(pid), use_(Now()), at_(std::chrono::steady_clock::now()) {}

std::optional<ProcessActivity::Use> ProcessActivity::Now() const
{
    const std::string pid = std::to_string(pid_);
    const std::optional<std::uint64_t> ticks = StatTicks(pid);
    if (!ticks)
        return std::nullopt;
    Use use{*ticks, IoBytes(pid)};
    // The children still running (an unpacker it started), whichever thread started them.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream children(task.path() / "children");
        std::string child;
        while (children >> child) {
            use.ticks += StatTicks(child).value_or(0);
            use.io += IoBytes(child);
        }
    }
    return use;
}

bool ProcessActivity::Busy(std::chrono::milliseconds interval)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - at_ < interval)
        return busy_;
    const std::optional<Use> use = Now();
    const double seconds = std::chrono::duration<double>(now - at_).count();
    busy_ = use && use_ &&
            ((use->ticks > use_->ticks &&
              static_cast<double>(use->ticks - use_->ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) > seconds / 4) ||
             use->io > use_->io + kIoAtWork);
    use_ = use;
    at_ = now;
    return busy_;
}
