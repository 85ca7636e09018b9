// The update page as the server sends it, searched for the program's entry, and the version
// found there read as the checker reads it.
#include "Common/MUpdChkr.h"
#include "Common/MtCommon.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = InputParts(data, size, 2);
    for (const std::string& name : {std::string("tovrel"), parts[1]}) {
        const std::string value = FindListedValue(parts[0], name);
        TMFileVersion version;
        version.SetVerStr(value);
        version.GetVerStr();
    }
    return 0;
}
