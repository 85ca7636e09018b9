/*
 * Runs filefrag through a shell and turns its table into extents, one per line the pattern
 * matches; headings and the summary are skipped.
 */
#include "support/FileExtents.h"

#include <cstdio>
#include <regex>

std::vector<FileExtent> FileExtents(const std::filesystem::path& file)
{
    std::vector<FileExtent> extents;
    FILE* pipe = ::popen(("filefrag -v '" + file.string() + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return extents;
    //    0:        0..     255:       3328..      3583:    256:             last,shared,eof
    static const std::regex line(R"(^\s*\d+:\s*(\d+)\.\.\s*\d+:\s*(\d+)\.\.\s*\d+:\s*(\d+):\s*(?:\d+:)?\s*(\S*))");
    char text[512];
    while (std::fgets(text, sizeof text, pipe)) {
        std::cmatch match;
        if (!std::regex_search(text, match, line))
            continue;
        const std::string flags = match[4];
        // The sample line above gives logical 0, physical 3328, length 256 and shared true.
        extents.push_back({std::stoull(match[1]), std::stoull(match[2]), std::stoull(match[3]),
                           flags.find("shared") != std::string::npos});
    }
    // A failed run yields nothing, even if some lines were read first.
    if (::pclose(pipe) != 0)
        extents.clear();
    return extents;
}
