// Where the plan commands meet the rest of the command-line tool: the adapter and ports the
// global options name, and the search that finds the modules to back up.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operations/conflicts.h"
#include "protocol/batch_exchange.h"
#include "session.h"

namespace nw::cli {

enum class EndpointError { kNone, kUsage, kFailed };

// The adapter binding and ports of the options. Nothing with `why` set and `error` saying whether
// the options were wrong (usage) or the adapter list could not be read.
std::optional<BatchEndpoint> ResolveEndpoint(const GlobalOptions& options, std::string& why,
                                             EndpointError& error);

struct SearchResult {
  std::vector<FoundModule> modules;  // in arrival order, each MAC once
  // MACs that answered with more than one IP or name: two modules, which a write would both reach.
  // Each with every different answer, in arrival order.
  std::map<MacAddress, std::vector<FoundModule>> sharedMacs;
  std::string status;       // the search's last Status line
  bool usageError = false;  // bad adapter or ports: nothing was sent
};

// The search of `nodewright-cli search`; its Status lines go to stderr.
SearchResult FindModules(const GlobalOptions& options);

}  // namespace nw::cli
