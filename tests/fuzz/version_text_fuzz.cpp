// Version texts as an update page lists them, and the integer rule of settings and headers.
#include <cstdlib>

#include "Common/MtCommon.h"
#include "FuzzInput.h"
#include "platform/posix/Numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = InputParts(data, size, 2);
    TMFileVersion a, b;
    a.SetVerStr(parts[0]);
    b.SetVerStr(parts[1]);
    // A version written out and read again is the same version.
    TMFileVersion again;
    again.SetVerStr(a.GetVerStr());
    if (again.Compare(a) != 0)
        std::abort();
    if (a.Compare(b) != -b.Compare(a))
        std::abort();
    // A number read, written out and read again is the same number.
    int value = 0, reread = 0;
    if (platform::TryStrToInt(parts[0], value) &&
        (!platform::TryStrToInt(std::to_string(value), reread) || reread != value))
        std::abort();
    return 0;
}
