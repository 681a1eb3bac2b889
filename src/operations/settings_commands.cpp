/*
 * Loads and saves the Parameter form as the settings file in a given directory; without one,
 * loading gives the defaults and saving fails.
 */
#include "settings_commands.h"

#include "host/settings.h"

namespace nw {

ModuleParams LoadSettings(const std::optional<std::string>& directory) {
  // The file name is appended directly, so directory must already end in a separator.
  return directory ? LoadSettingsFile(*directory + kSettingsFileName) : DefaultSettings();
}

Outcome SaveSettings(const std::optional<std::string>& directory, const ModuleParams& form) {
  if (directory && SaveSettingsFile(*directory + kSettingsFileName, form)) {
    return {OutcomeCode::kCompleted};
  }
  return {OutcomeCode::kSaveFailed};
}

}  // namespace nw
