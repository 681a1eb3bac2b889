// TEMPORARY: the command line's JSON documents, plan reader and plan writer, reached through one
// thin adapter until the shared report layer lands; then this file goes and the API calls that
// layer. Nothing here decides a rule: it only calls the command line's mapping.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "module_service.h"

namespace nw::web {

using Json = nlohmann::ordered_json;

// One search row as `search --json` lists it: name, ip, mac.
Json SearchRowJson(const FoundModule& module, CodePage page);
// A module's warning as `search --json` lists it: mac, ip, flags.
std::optional<Json> WarningJson(const FoundModule& module, const ModuleConflicts& conflicts,
                                CodePage page);
// The whole `search --json` document.
Json SearchDocument(const SearchEnd& end, CodePage page);
// `get --json`: status, outcome, module.
Json ReadDocument(const ReadResult& result);
// `reset --json`: status, outcome, confirmed.
Json ResetDocument(const ResetResult& result);
// One module of `apply --json`.
Json ModuleReportJson(const ModuleReport& report, CodePage page);
// The whole `apply --json` document (without its plan file name).
Json ApplyDocument(const ApplyResult& result, bool dryRun, bool reset, CodePage page);

struct PlanBody {
  std::optional<Plan> plan;     // read and checked; nothing when `errors` lists why
  Json errors = Json::array();  // {line, message}
};
// A plan sent as CSV or JSON (JSON when the body starts with '[').
PlanBody ReadPlanBody(const std::string& body, const std::string& contentType, CodePage page);
// An object of plan keys for one module (PUT /modules/{mac}): a plan of one entry.
PlanBody ReadSetBody(const std::string& body, const MacAddress& mac, CodePage page);

// The backup file as `backup FILE` writes it, from the modules read.
std::string BackupText(const ApplyResult& reads, bool csv, CodePage page);
// A plan of one entry that puts back every field of `before`.
Plan RestorePlan(const MacAddress& mac, const ParamsBlock& before);

std::string BlockHex(const ParamsBlock& block);
std::optional<ParamsBlock> BlockFromHex(const std::string& hex);

}  // namespace nw::web
