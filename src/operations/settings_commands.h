// Loading the Parameter form at start and "SAVE PARAMETER".
#pragma once

#include <optional>
#include <string>

#include "protocol/main_window.h"

namespace nw {

// Fills the form from the settings file in `directory` (the defaults without one) and pushes it.
void LoadSettings(MainWindow& window, const std::optional<std::string>& directory);

// "SAVE PARAMETER": reads the form and writes it; "Save successful" on the Status line, or the
// message box "Save failed" when there is no directory or the file cannot be written. A form
// that does not read saves nothing.
void SaveSettings(MainWindow& window, const std::optional<std::string>& directory);

}  // namespace nw
