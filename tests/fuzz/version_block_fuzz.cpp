// The version block read back from an executable: the ELF section reader over any file, and
// the block decoder over any bytes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "platform/posix/ElfSection.h"
#include "platform/winapi/VersionBlock.h"
#include "platform/winapi/VersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::DecodeVersionBlock(std::span<const unsigned char>(data, size));

    static const std::string path = "/tmp/version_block_fuzz." + std::to_string(getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    if (auto section = platform::ReadElfSection(path, platform::kVersionSection, 1 << 16))
        platform::DecodeVersionBlock(*section);
    return 0;
}
