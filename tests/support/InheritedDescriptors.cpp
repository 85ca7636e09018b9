/*
 * Finds which descriptors reach a started program by letting the HTTP helper be a shell script
 * that becomes ls and lists its own /proc/self/fd. The script's path goes in through an
 * environment variable, its output comes back as the download's result, and Listed reduces that to
 * a set. A probe descriptor opened on purpose proves the listing works and is taken out of the
 * answer.
 */
#include "support/InheritedDescriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/posix/HttpGetViaHelper.h"
#include "support/TempFolder.h"

namespace {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        // Copied before setenv, which may invalidate the pointer getenv gave.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        // A variable that was unset is removed again, not left empty.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::set<std::string> Listed(const std::string& listing)
{
    std::set<std::string> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // A line ending in "0:00 5 -> /tmp/x" gives fd "5" and what "/tmp/x"; lines with no arrow,
        // such as the total, are dropped.
        const std::size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        const std::size_t space = line.rfind(' ', arrow - 1);
        const std::string fd = line.substr(space + 1, arrow - space - 1);
        const std::string what = line.substr(arrow + 4);
        // ls's own view of the listed folder.
        if (fd == "0" || fd == "1" || fd == "2" || what.starts_with("/proc/"))
            continue;
        entries.insert(fd + " -> " + what);
    }
    return entries;
}

}  // namespace

std::set<std::string> DescriptorsAStartedProgramGets()
{
    TempFolder folder;
    const std::string standIn = (folder.Path() / "list-descriptors").string();
    WriteFileBytes(standIn, "#!/bin/sh\nexec ls -l /proc/self/fd/\n");
    ::chmod(standIn.c_str(), 0755);
    // Declared after folder, so the variable is restored before folder is destroyed.
    const ScopedVariable helper("DROPBASKET_HTTP_GET", standIn);

    // One descriptor that must show, so an empty answer means nothing leaked, not a blind stand-in.
    const int probe = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
    const std::string probeEntry = std::to_string(probe) + " -> " + folder.Path().string();
    std::set<std::string> entries;
    try {
        entries = Listed(platform::HttpGetViaHelper("http://127.0.0.1:9/"));
    } catch (...) {
        ::close(probe);
        throw;
    }
    ::close(probe);
    if (entries.erase(probeEntry) != 1)
        throw std::runtime_error("the stand-in did not list the descriptor " + probeEntry);
    return entries;
}
