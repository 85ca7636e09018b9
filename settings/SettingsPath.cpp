/*
 * Works out which settings file the process uses and remembers the answer. SettingsFileName()
 * gathers the executable's path, its folder's write access and the environment, and hands them to
 * ChooseSettingsFile, which reads no environment itself. The result stays in Chosen() until
 * SetSettingsFile replaces or clears it, so a file given on the command line must be set before
 * the first caller asks for the path.
 */
#include "settings/SettingsPath.h"

#include "platform/posix/Environment.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using platform::EnvironmentValue;

namespace {

std::string& Chosen()
{
    static std::string chosen;
    return chosen;
}

// Kept apart from Chosen(), which is filled for the default path too.
bool& Given()
{
    static bool given = false;
    return given;
}

}  // namespace

std::string ExecutablePath()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string UserConfigFolder(const std::string& xdgConfigHome, const std::string& home)
{
    // Only an absolute XDG_CONFIG_HOME counts; otherwise ~/.config.
    return !xdgConfigHome.empty() && fs::path(xdgConfigHome).is_absolute()
               ? xdgConfigHome
               : (fs::path(home.empty() ? "/tmp" : home) / ".config").string();
}

std::string UserConfigFolder()
{
    return UserConfigFolder(EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME"));
}

std::string ChooseSettingsFile(const std::string& overrideFile, const std::string& exePath,
                               bool exeFolderWritable, const std::string& xdgConfigHome,
                               const std::string& home)
{
    // Made absolute at once, so a later change of working directory does not move the file: a.ini
    // given in /home/u stays /home/u/a.ini.
    if (!overrideFile.empty())
        return fs::absolute(overrideFile).lexically_normal().string();
    if (exeFolderWritable && !exePath.empty())
        return fs::path(exePath).replace_extension(".ini").string();
    return (fs::path(UserConfigFolder(xdgConfigHome, home)) / "dropbasket" / "dropbasket.ini").string();
}

std::string SettingsFileName()
{
    std::string& chosen = Chosen();
    if (chosen.empty()) {
        std::string exe = ExecutablePath();
        const bool writable = !exe.empty() && ::access(fs::path(exe).parent_path().c_str(), W_OK) == 0;
        const bool beside = SettingsBesideExecutable(exe, writable);
        // Passes beside, not writable: for /usr/bin/x run as root writable is true, yet the file
        // goes to the per-user folder.
        chosen = ChooseSettingsFile("", exe, beside, EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME"));
        if (!beside) {
            std::error_code ec;
            fs::create_directories(fs::path(chosen).parent_path(), ec);
        }
    }
    return chosen;
}

bool SettingsBesideExecutable(const std::string& exePath, bool exeFolderWritable)
{
    // Just the direct parent counts: /opt/bin/app/x may keep its file beside it.
    return exeFolderWritable && !exePath.empty() && fs::path(exePath).parent_path().filename() != "bin";
}

bool SettingsFileGiven()
{
    return Given();
}

void SetSettingsFile(const std::string& fileName)
{
    Given() = !fileName.empty();
    Chosen() = fileName.empty() ? std::string() : ChooseSettingsFile(fileName, "", false, "", "");
}
