#include "app/saving/SavedPaths.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Lexical only: the written paths were made from the folder, and a drop of many files must not
// cost a look at the disk for each.
fs::path AbsoluteNormalPath(const std::string& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    fs::path normal = (ec ? fs::path(path) : absolute).lexically_normal();
    // "/a/b/." normalises to "/a/b/": the folder is named without the final separator.
    if (normal.has_relative_path() && normal.filename().empty())
        normal = normal.parent_path();
    return normal;
}

}  // namespace

std::string AbsoluteNormal(const std::string& path) { return AbsoluteNormalPath(path).string(); }

std::vector<std::string> SavedTopLevel(const std::string& folder, const std::vector<std::string>& written)
{
    const fs::path base = AbsoluteNormalPath(folder);
    std::vector<std::string> top;
    for (const std::string& path : written) {
        const fs::path file = AbsoluteNormalPath(path);
        const fs::path relative = file.lexically_relative(base);
        fs::path entry = file;
        if (!relative.empty() && *relative.begin() != ".." && *relative.begin() != ".")
            entry = base / *relative.begin();
        if (std::find(top.begin(), top.end(), entry.string()) == top.end())
            top.push_back(entry.string());
    }
    return top;
}

DropRecord RecordOfSaved(const TargetItem& target, const std::vector<std::string>& written, std::string origin,
                         std::string source)
{
    DropRecord record;
    record.timeMs = NowMs();
    record.target = target.Name;
    record.folder = AbsoluteNormal(target.Path);
    for (const std::string& path : SavedTopLevel(target.Path, written))
        record.paths.push_back(SavedPathOf(path));
    record.origin = std::move(origin);
    record.source = std::move(source);
    return record;
}
