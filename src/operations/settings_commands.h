// The Parameter form kept between runs.
#pragma once

#include <optional>
#include <string>

#include "outcome.h"
#include "protocol/packet.h"

namespace nw {

// The form in the settings file in `directory`; the defaults without a directory.
ModuleParams LoadSettings(const std::optional<std::string>& directory);

// Writes the form: kCompleted, or kSaveFailed when there is no directory or the file cannot be
// written.
Outcome SaveSettings(const std::optional<std::string>& directory, const ModuleParams& form);

}  // namespace nw
