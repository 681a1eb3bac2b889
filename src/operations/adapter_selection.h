// The adapter list: numbered entries in the platform's order, and the choice of the adapter whose
// address the exchange socket uses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
int ListAdaptersAndChoose(ExchangeContext& context, int index, std::vector<std::string>* entries,
                          const AdapterLister& list = ListNetworkAdapters);

// Selection change of the adapter list: closes the socket and chooses the adapter now at that
// position in the platform's list.
void OnAdapterChanged(ExchangeContext& context, int selection, int entryCount,
                      const AdapterLister& list = ListNetworkAdapters);

// The adapter a session uses, as the host's adapter list gives it.
struct SegmentAdapter {
  std::string description;  // "lo (127.0.0.1)": what the user recognises
  AdapterBinding binding;   // the address and interface the exchange socket binds to
  std::string mask;         // the subnet mask of binding.ip (dotted); "0.0.0.0" without one
  MacAddress mac{};         // shown in the bind trace only
};

enum class AdapterChoiceError : std::uint8_t {
  kNone,
  kNoSuchAdapter,   // the wanted number or name is not in the list (a usage error)
  kListUnreadable,  // the platform cannot supply the adapter list
};

struct AdapterChoice {
  std::optional<SegmentAdapter> adapter;
  AdapterChoiceError error = AdapterChoiceError::kNone;
};

// `wanted`: empty for the first adapter, a 1-based number of the list, or an interface name.
AdapterChoice ChooseAdapter(std::string_view wanted,
                            const AdapterLister& list = ListNetworkAdapters);

// The adapter list as numbered entries ("1.lo (127.0.0.1)"); nothing when it cannot be read.
std::optional<std::vector<std::string>> AdapterEntries(
    const AdapterLister& list = ListNetworkAdapters);

}  // namespace nw
