/*
 * Chooses each written path's origin by its ending, or failing that by the pictures flag, and
 * stores it as an extended attribute.
 */
#include "app/saving/OriginMark.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <string_view>

namespace {

bool EndsWith(std::string_view text, std::string_view end)
{
    // The size test comes first: for a shorter text the subtraction would wrap and substr would
    // throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void Mark(const std::string& path, const std::string& origin)
{
    if (!origin.empty())
        ::setxattr(path.c_str(), kOriginAttribute, origin.data(), origin.size(), 0);  // ENOTSUP and the like: unmarked
}

}  // namespace

void MarkOrigins(const std::vector<std::string>& written, const DropOrigins& origins, bool pictures)
{
    for (const std::string& path : written) {
        if (EndsWith(path, ".url")) {
            Mark(path, origins.link);
        } else if (EndsWith(path, ".txt") || EndsWith(path, ".htm")) {
            Mark(path, origins.page);
        } else if (pictures) {
            struct stat st;
            // lstat does not follow links, so here a symbolic link, like a folder, stays unmarked.
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                Mark(path, origins.link);
        }
    }
}
