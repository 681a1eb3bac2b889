// The search: one broadcast, every answer a module found.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "conflicts.h"
#include "exchange_start.h"
#include "found_module.h"

namespace nw {

// Every answer with command 0x84 becomes a found module; anything else is ignored.
int OnSearchReply(const ModulePacket& request, const ModulePacket& reply,
                  std::vector<FoundModule>& found);

// All run on the UI thread: `found` for each batch of answers in arrival order, then, when it is
// set, `conflicts` once with the rows that have any (worked out on the worker, judged against
// `subnet`), then `done` once: kCompleted when at least one module answered before the silence,
// kNoAnswer when none did, or the error that ended it.
struct SearchEvents {
  std::function<void(std::vector<FoundModule>&&)> found;
  std::function<void(std::vector<MarkedRow>&&)> conflicts;
  std::optional<AdapterSubnet> subnet;
  std::function<void(const Outcome&)> done;
};

// A search always ends by silence unless the socket failed: whether `outcome` (from `done`) did.
bool SearchEndedInSilence(const Outcome& outcome);

// Broadcasts the search: kStarted, or why it did not start.
Outcome StartSearch(ExchangeContext& context, SearchEvents events);

}  // namespace nw
