#include "settings_commands.h"

#include "host/settings.h"
#include "protocol/status_report.h"
#include "protocol/text_catalogue.h"

namespace nw {

void LoadSettings(MainWindow& window, const std::optional<std::string>& directory) {
  const ModuleParams form =
      directory ? LoadSettingsFile(*directory + kSettingsFileName) : DefaultSettings();
  window.WriteParameterForm(form);
}

void SaveSettings(MainWindow& window, const std::optional<std::string>& directory) {
  ReportStatus(window, "");
  if (!directory) {
    window.ShowMessageBox(Text(TextId::SaveFailed));
    return;
  }
  ModuleParams form;
  if (!window.ReadParameterForm(form)) return;  // the window has shown why; nothing is saved
  if (SaveSettingsFile(*directory + kSettingsFileName, form)) {
    ReportStatus(window, Text(TextId::SaveSucceeded));
  } else {
    window.ShowMessageBox(Text(TextId::SaveFailed));
  }
}

}  // namespace nw
