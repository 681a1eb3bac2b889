// How a plan run is shown: one line (or JSON object) per module as it ends, and a summary.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "operations/apply_plan.h"

namespace nw::cli {

// Text from a module or a file made safe for a terminal: control characters (C0, DEL, C1) and the
// backslash are written as escapes, so a name cannot move the cursor or forge a line.
std::string VisibleText(std::string_view utf8);

// A field's value in a block as the plan files write it (names quoted).
std::string FieldValueText(PlanField field, const ParamsBlock& block, bool chinese);

// "02:00:00:00:00:01 set name,ip" and the like.
std::string ReportLine(const ModuleReport& report, bool chinese);
nlohmann::ordered_json ReportJson(const ModuleReport& report, bool chinese);

}  // namespace nw::cli
