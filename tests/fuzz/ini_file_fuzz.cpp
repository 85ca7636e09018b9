// The settings file as the basket reads it: every line shape, any bytes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "platform/winapi/IniFile.h"

// Writes the input to a temporary file, loads it as an IniFile and reads each listed key back as
// string, integer and boolean.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    static const std::string path = "/tmp/ini_file_fuzz." + std::to_string(getpid()) + ".ini";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const platform::IniFile ini(path);
    // Includes an empty section name and one differing from "Options" only in case.
    for (const char* section : {"Options", "Targets", "", "options"}) {
        for (const auto& [key, value] : ini.ReadSectionValues(section)) {
            ini.ReadString(section, key, "default");
            ini.ReadInteger(section, key, -7);
            ini.ReadBool(section, key, true);
        }
        ini.ReadSection(section);
        ini.ReadString(section, "Count", "");
    }
    return 0;
}
