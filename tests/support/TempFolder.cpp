/*
 * Makes a uniquely named folder and removes it at the end; if it cannot be made, the path stays
 * empty and nothing is removed.
 */
#include "support/TempFolder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "dropbasket-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string.
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

TempFolder::~TempFolder()
{
    // With an error code remove_all reports failures there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!path_.empty())
        fs::remove_all(path_, ec);
}

std::string ReadFileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}
