// The API's request bodies read into the session's values: plans (CSV or JSON), the object of
// plan keys a set sends, and the block an audit entry keeps for undo.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "operations/plan.h"
#include "protocol/codepage.h"

namespace nw::web {

struct PlanBody {
  std::optional<Plan> plan;  // read and checked; nothing when `errors` lists why
  nlohmann::ordered_json errors = nlohmann::ordered_json::array();  // {line, message}
};
// A plan sent as CSV or JSON (CSV when the content type says so, else by its first character).
PlanBody ReadPlanBody(const std::string& body, const std::string& contentType, CodePage page);
// An object of plan keys for one module (PUT /modules/{mac}): a plan of one entry.
PlanBody ReadSetBody(const std::string& body, const MacAddress& mac, CodePage page);

// A plan of one entry that puts back every field of `before`, the name's bytes as they were.
Plan RestorePlan(const MacAddress& mac, const ParamsBlock& before, CodePage page);

std::string BlockHex(const ParamsBlock& block);
std::optional<ParamsBlock> BlockFromHex(const std::string& hex);

}  // namespace nw::web
