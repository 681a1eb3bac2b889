// The Parameter form kept in "config.ini" beside the program, section "Internet".
#pragma once

#include <optional>
#include <string>

#include "protocol/packet.h"

namespace nw {

inline constexpr const char* kSettingsFileName = "config.ini";

// The running program's directory with its trailing separator; nothing when it is unknown.
std::optional<std::string> GetModuleDirectory();

// The form a missing file or key gives.
ModuleParams DefaultSettings();

// Reads the form from the file; every key that is missing or cannot be read keeps its default.
// A work_type above 3 is kept as it stands (the work-mode list then shows no selection).
ModuleParams LoadSettingsFile(const std::string& path);

// Writes the eight keys, keeping the file's other sections, keys and comments. The file is
// replaced in one step (temporary file, then rename), so it is never left half-written.
// False when it could not be written.
bool SaveSettingsFile(const std::string& path, const ModuleParams& form);

}  // namespace nw
