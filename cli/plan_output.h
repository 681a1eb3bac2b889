// How a plan run is shown: one line (or JSON object) per module as it ends, and a summary.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "operations/apply_plan.h"
#include "protocol/codepage.h"
#include "terminal_text.h"

namespace nw::cli {

// A field's value in a block as the plan files write it (names quoted).
std::string FieldValueText(PlanField field, const ParamsBlock& block, CodePage page);

// "02:00:00:00:00:01 set name,ip" and the like.
std::string ReportLine(const ModuleReport& report, CodePage page);
nlohmann::ordered_json ReportJson(const ModuleReport& report, CodePage page);

}  // namespace nw::cli
