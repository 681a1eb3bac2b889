// The adapter list: numbered entries in the platform's order, and the choice of the adapter whose
// address the exchange socket uses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/adapters.h"
#include "protocol/exchange.h"

namespace nw {

using AdapterLister = std::function<std::optional<std::vector<NetworkAdapter>>()>;

inline constexpr std::size_t kAdapterEntryLimit = 127;

// "%d.%s", cut to 127 bytes without splitting a character.
std::string AdapterEntryText(int number, const std::string& description);

// Chooses the adapter at the 0-based `index` (its MAC and first IPv4 address go into the
// context); with `entries`, also appends every adapter's entry text. 0, or -1 when the platform
// cannot supply the list.
int EnumerateAdapters(ExchangeContext& context, int index, std::vector<std::string>* entries,
                      const AdapterLister& list = ListNetworkAdapters);

// Selection change of the adapter list: closes the socket and chooses the adapter now at that
// position in the platform's list.
void OnAdapterChanged(ExchangeContext& context, int selection, int entryCount,
                      const AdapterLister& list = ListNetworkAdapters);

}  // namespace nw
