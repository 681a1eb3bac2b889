// How one module of a plan run is reported: its fields' values, what changed, the detail of an
// outcome, and its JSON object.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "operations/apply_plan.h"

namespace nw {

// A field's value in a block as the plan files write it (names quoted).
std::string FieldValueText(PlanField field, const ParamsBlock& block, bool chinese);

// What follows a module's outcome: the fields changed, the differences of a dry run, why an
// address was refused, what the read-back held ("ip 10.0.0.1 -> 10.0.0.2"); may be empty.
std::string ReportDetail(const ModuleReport& report, bool chinese);
nlohmann::ordered_json ReportJson(const ModuleReport& report, bool chinese);

}  // namespace nw
