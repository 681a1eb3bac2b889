#include "settings_place.h"

#include <cstdlib>

#include "settings.h"
#include "wide_path.h"

namespace nw {

std::optional<std::string> ProcessEnvironment(const char* name) {
#ifdef _WIN32
  // Wide, so that a profile folder the ANSI code page cannot spell still comes through.
  const wchar_t* value = _wgetenv(WidenUtf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  return NarrowToUtf8(value);
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

std::optional<std::string> UserSettingsDirectory(const EnvironmentLookup& environment) {
#ifdef _WIN32
  const auto appData = environment("APPDATA");
  if (!appData || appData->empty()) return std::nullopt;
  const bool separated = appData->back() == '\\' || appData->back() == '/';
  return *appData + (separated ? "" : "\\") + "Nodewright\\";
#else
  // The XDG base directories: a relative $XDG_CONFIG_HOME is to be ignored.
  const auto config = environment("XDG_CONFIG_HOME");
  if (config && !config->empty() && config->front() == '/') {
    return *config + (config->back() == '/' ? "" : "/") + "nodewright/";
  }
  const auto home = environment("HOME");
  if (!home || home->empty() || home->front() != '/') return std::nullopt;
  return *home + (home->back() == '/' ? "" : "/") + ".config/nodewright/";
#endif
}

bool IsSystemProgramFolder(const std::string& directory) {
#ifdef _WIN32
  (void)directory;
  return false;
#else
  for (const char* system : {"/usr/", "/bin/", "/sbin/"}) {
    if (directory.rfind(system, 0) == 0) return true;
  }
  return false;
#endif
}

std::optional<std::string> ChooseSettingsDirectory(
    const std::optional<std::string>& programDirectory,
    const std::function<bool(const std::string&)>& writable,
    const std::optional<std::string>& userDirectory) {
  if (programDirectory && !IsSystemProgramFolder(*programDirectory) &&
      writable(*programDirectory)) {
    return programDirectory;
  }
  return userDirectory;
}

std::optional<std::string> GetSettingsDirectory() {
  const std::optional<std::string> program = GetModuleDirectory();
  std::optional<std::string> chosen = ChooseSettingsDirectory(
      program, DirectoryWritable, UserSettingsDirectory(ProcessEnvironment));
  if (!chosen || chosen == program) return chosen;
  // The user's folder exists from the first start on, so that a save has somewhere to go.
  if (!MakeDirectories(*chosen)) return std::nullopt;
  return chosen;
}

}  // namespace nw
