#pragma once
// Failures of the class-library stand-ins arrive as this exception; its message is
// 8-bit text in the system code page, shown as it stands by the standard error box.
#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
