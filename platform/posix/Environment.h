#pragma once
// Reading the process environment.
#include <string>

namespace platform {

// The variable's value; empty when it is unset.
std::string EnvironmentValue(const char* name);

}  // namespace platform
