// Where config.ini lives: beside the program while that folder is writable (a build tree, an
// unpacked zip), else in the user's own settings folder. Reading and saving use the same place.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nw {

// An environment variable's value, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> ProcessEnvironment(const char* name);

// The user's settings folder with its trailing separator: on Linux $XDG_CONFIG_HOME/nodewright/
// (an absolute $XDG_CONFIG_HOME only), else $HOME/.config/nodewright/; on Windows
// %APPDATA%\Nodewright\. Nothing when the variables it needs are unset.
std::optional<std::string> UserSettingsDirectory(const EnvironmentLookup& environment);

// Folders a package manager owns (on Linux /usr/..., /bin/, /sbin/): never a place for settings,
// whoever runs the program.
bool IsSystemProgramFolder(const std::string& directory);

// The program's folder when it is writable and no system folder, else the user's folder.
std::optional<std::string> ChooseSettingsDirectory(
    const std::optional<std::string>& programDirectory,
    const std::function<bool(const std::string&)>& writable,
    const std::optional<std::string>& userDirectory);

// Whether this process may create files in the folder.
bool DirectoryWritable(const std::string& directory);

// ChooseSettingsDirectory for this program, this user and this process; the user's folder is
// made when it is chosen and missing (nothing when it cannot be made).
std::optional<std::string> GetSettingsDirectory();

// Creates the folder and its missing parents (the user's settings folder before its first save).
bool MakeDirectories(const std::string& directory);

}  // namespace nw
