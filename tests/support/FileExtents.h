#pragma once
// A file's extents as `filefrag -v` lists them (it syncs the file first), to tell a copy that
// shares its source's blocks from one that has blocks of its own.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct FileExtent {
    std::uint64_t logical = 0;   // first block in the file
    std::uint64_t physical = 0;  // first block on the device
    std::uint64_t length = 0;    // in blocks
    bool shared = false;         // the flags name it shared with another file

    bool operator==(const FileExtent&) const = default;
};

// Empty when filefrag fails or lists none.
std::vector<FileExtent> FileExtents(const std::filesystem::path& file);
