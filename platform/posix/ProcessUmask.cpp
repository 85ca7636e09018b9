#include "platform/posix/ProcessUmask.h"

#include <cstdlib>
#include <string>

#include "platform/posix/WholeFile.h"

namespace platform {

namespace {

mode_t ReadUmask()
{
    const std::string status = ReadWholeFile("/proc/self/status").value_or("");
    const std::size_t at = status.find("\nUmask:");
    if (at == std::string::npos)
        return 022;  // kernels before 4.7 do not show it; the usual mask
    return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8) & 0777);
}

}  // namespace

mode_t ProcessUmask()
{
    static const mode_t mask = ReadUmask();
    return mask;
}

}  // namespace platform
