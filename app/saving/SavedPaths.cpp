#include "app/saving/SavedPaths.h"

#include <filesystem>
#include <optional>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Lexical only: the written paths were made from the folder, and a drop of many files must not
// cost a look at the disk, or at the working folder, for each. cwd is asked once, when needed.
fs::path AbsoluteNormalPath(const std::string& path, std::optional<fs::path>& cwd)
{
    fs::path absolute(path);
    if (absolute.is_relative() && !path.empty()) {
        std::error_code ec;
        if (!cwd)
            cwd = fs::current_path(ec);
        if (!cwd->empty())
            absolute = *cwd / absolute;
    }
    fs::path normal = absolute.lexically_normal();
    // "/a/b/." normalises to "/a/b/": the folder is named without the final separator.
    if (normal.has_relative_path() && normal.filename().empty())
        normal = normal.parent_path();
    return normal;
}

}  // namespace

std::string AbsoluteNormal(const std::string& path)
{
    std::optional<fs::path> cwd;
    return AbsoluteNormalPath(path, cwd).string();
}

std::vector<std::string> SavedTopLevel(const std::string& folder, const std::vector<std::string>& written)
{
    std::optional<fs::path> cwd;
    const fs::path base = AbsoluteNormalPath(folder, cwd);
    std::vector<std::string> top;
    std::unordered_set<std::string> listed;
    for (const std::string& path : written) {
        const fs::path file = AbsoluteNormalPath(path, cwd);
        const fs::path relative = file.lexically_relative(base);
        fs::path entry = file;
        if (!relative.empty() && *relative.begin() != ".." && *relative.begin() != ".")
            entry = base / *relative.begin();
        if (listed.insert(entry.string()).second)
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
