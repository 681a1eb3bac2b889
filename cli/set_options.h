// The options of `set`, one per field of the field table, and the changes they give.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string>

#include "protocol/codepage.h"
#include "protocol/module_fields.h"

namespace nw::cli {

// "--target-port": the field's key with dashes.
std::string FieldOption(const FieldSpec& spec);
// "Target Port (0-65535)": the field's English label and what a value may be.
std::string FieldHelp(const FieldSpec& spec);

// The options as typed, in the field table's order.
using SetTexts = std::array<std::optional<std::string>, kFieldCount>;

void AddSetOptions(CLI::App& set, SetTexts& texts);

// The changes the typed options give, or false after saying which one is wrong (the name in the
// module code page, a module IP or gateway no module can take).
bool ReadChanges(const SetTexts& texts, CodePage page, ConfigChanges& changes);

}  // namespace nw::cli
