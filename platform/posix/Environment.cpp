/*
 * Copies the value, so unset and empty variables look the same.
 */
#include "platform/posix/Environment.h"

#include <cstdlib>

namespace platform {

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace platform
