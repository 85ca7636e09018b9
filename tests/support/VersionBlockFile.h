#pragma once
// Files for version tests: a minimal ELF file carrying a given version block, as a built
// executable would, without building one.
#include <string>
#include <vector>

#include "platform/winapi/VersionBlock.h"

// Writes an ELF file whose section `section` holds `bytes` (beside a decoy section).
void WriteElfWithSection(const std::string& path, const std::string& section, const std::vector<unsigned char>& bytes);

// Writes an ELF file with the block the build would embed for this content.
void WriteElfWithVersionBlock(const std::string& path, const platform::VersionBlockContent& content);
