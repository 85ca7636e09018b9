#pragma once
// Saved files carry the address they came from in the extended attribute user.xdg.origin.url, as
// browsers mark their downloads: a shortcut its link, a text or HTML document the page address the
// selection came with, a dragged picture its address. Where the file system keeps no user
// attributes nothing is marked, and nothing is said.
#include <string>
#include <vector>

struct DropOrigins {
    std::string link;  // the drop's link; a picture's address
    std::string page;  // the page address an HTML selection carries
};

inline constexpr char kOriginAttribute[] = "user.xdg.origin.url";

// pictures: the drop's files are pictures the drag wrote for it.
void MarkOrigins(const std::vector<std::string>& written, const DropOrigins& origins, bool pictures);
