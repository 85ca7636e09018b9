#pragma once
// Reads one named section out of an ELF file of this machine's byte order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The section's bytes; nullopt when the file cannot be read, is not such an ELF file,
// has no section of that name, or the section is larger than maxSize.
std::optional<std::vector<unsigned char>> ReadElfSection(const std::string& path, std::string_view name,
                                                         std::size_t maxSize);

}  // namespace platform
