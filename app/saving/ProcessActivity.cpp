#include "app/saving/ProcessActivity.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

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

}  // namespace

ProcessActivity::ProcessActivity(int pid) : pid_(pid), ticks_(Ticks()), at_(std::chrono::steady_clock::now()) {}

std::optional<std::uint64_t> ProcessActivity::Ticks() const
{
    const std::string pid = std::to_string(pid_);
    std::optional<std::uint64_t> ticks = StatTicks(pid);
    if (!ticks)
        return std::nullopt;
    // The children still running (an unpacker it started), whichever thread started them.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream children(task.path() / "children");
        std::string child;
        while (children >> child)
            if (const auto more = StatTicks(child))
                *ticks += *more;
    }
    return ticks;
}

bool ProcessActivity::Busy(std::chrono::milliseconds interval)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - at_ < interval)
        return busy_;
    const std::optional<std::uint64_t> ticks = Ticks();
    const double seconds = std::chrono::duration<double>(now - at_).count();
    busy_ = ticks && ticks_ && *ticks > *ticks_ &&
            static_cast<double>(*ticks - *ticks_) / static_cast<double>(::sysconf(_SC_CLK_TCK)) > seconds / 4;
    ticks_ = ticks;
    at_ = now;
    return busy_;
}
