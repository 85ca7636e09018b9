/*
 * Finds the folder for a first save target by reading user-dirs.dirs as text, without running a
 * shell. DownloadFolderIn does the parsing on plain strings, DesktopDownloadFolder feeds it the
 * real file and home and checks the result on disk, and FirstStartTarget puts that into a
 * TargetItem. An absent file, an unusable value or a folder that does not exist all end at the
 * home folder.
 */
#include "settings/FirstTarget.h"

#include "platform/posix/WholeFile.h"
#include "settings/SettingsPath.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace {

// A value as the file writes it: in double quotes, a backslash taking the next character as it is.
std::string Unquoted(const std::string& value)
{
    // Empty stands for a value that does not open with a quote or never closes it; text after the
    // closing quote is ignored.
    if (value.size() < 2 || value.front() != '"')
        return {};
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '"')
            return text;
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        text += value[i];
    }
    return {};
}

std::string Home()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

}  // namespace

std::string DownloadFolderIn(const std::string& userDirs, const std::string& home)
{
    std::istringstream lines(userDirs);
    std::string line, folder;
    const std::string key = "XDG_DOWNLOAD_DIR=";
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = Unquoted(line.substr(start + key.size()));
        // The size and slash test keeps $HOMEWORK/x from matching. With home /home/u,
        // $HOME/Downloads becomes /home/u/Downloads.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        else if (value.empty() || value.front() != '/')
            continue;  // only $HOME/… and absolute folders are meant
        folder = value;  // the last one counts, as when the file is sourced
    }
    // With home /home/u, a value of $HOME/ thus ends as home itself, while a lone / stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder.empty() ? home : folder;
}

std::string DesktopDownloadFolder()
{
    const std::string home = Home();
    const std::optional<std::string> userDirs = platform::ReadWholeFile(UserConfigFolder() + "/user-dirs.dirs");
    const std::string folder = DownloadFolderIn(userDirs.value_or(""), home);
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder : home;
}

TargetItem FirstStartTarget(const std::string& name)
{
    TargetItem target;
    target.Name = name;
    target.Path = DesktopDownloadFolder();
    return target;
}
