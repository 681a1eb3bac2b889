/*
 * Turns the adapter lister's result into numbered list entries and chosen adapters. Each function
 * calls the lister again, so numbers and positions follow the platform's current order.
 * ChooseAdapter resolves a number or a device name into a SegmentAdapter. ListAdaptersAndChoose
 * and OnAdapterChanged write the adapter at a list position into the exchange context.
 */
#include "adapter_selection.h"

#include <algorithm>

#include "protocol/utf8.h"

namespace nw {
namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The 0-based place of the wanted adapter in the list; nothing when there is no such adapter.
std::optional<std::size_t> FindAdapter(const std::vector<NetworkAdapter>& adapters,
                                       std::string_view wanted) {
  // An empty name gives index 0 even for an empty list; ChooseAdapter then leaves the adapter
  // unset.
  if (wanted.empty()) return 0;
  if (AllDigits(wanted)) {
    // More than six digits count as 0, so they are rejected before stoul sees them. With two
    // adapters, "2" gives index 1 and "3" gives nothing.
    const unsigned long n = wanted.size() > 6 ? 0 : std::stoul(std::string(wanted));
    if (n >= 1 && n <= adapters.size()) return n - 1;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    // Any other text must equal a device name exactly.
    if (adapters[i].device == wanted) return i;
  }
  return std::nullopt;
}

}  // namespace

AdapterChoice ChooseAdapter(std::string_view wanted, const AdapterLister& list) {
  const std::optional<std::vector<NetworkAdapter>> adapters = list();
  if (!adapters) return {std::nullopt, AdapterChoiceError::kListUnreadable};
  const std::optional<std::size_t> index = FindAdapter(*adapters, wanted);
  if (!index) return {std::nullopt, AdapterChoiceError::kNoSuchAdapter};
  SegmentAdapter chosen;
  // An index from a non-empty name or number is always inside the list; only an empty name on an
  // empty list reaches here out of range.
  if (*index < adapters->size()) {  // an empty list leaves no adapter chosen, as the window does
    const NetworkAdapter& a = (*adapters)[*index];
    chosen = {a.description, {a.ip, a.device, a.index}, a.mask, a.mac};
  }
  return {std::move(chosen), AdapterChoiceError::kNone};
}

std::optional<std::vector<std::string>> AdapterEntries(const AdapterLister& list) {
  const std::optional<std::vector<NetworkAdapter>> adapters = list();
  if (!adapters) return std::nullopt;
  std::vector<std::string> entries;
  int n = 1;
  for (const NetworkAdapter& a : *adapters) entries.push_back(AdapterEntryText(n++, a.description));
  return entries;
}

std::string AdapterEntryText(int number, const std::string& description) {
  return CutUtf8(std::to_string(number) + "." + description, kAdapterEntryLimit);
}

int ListAdaptersAndChoose(ExchangeContext& c, int index, std::vector<std::string>* entries,
                          const AdapterLister& list) {
  const std::optional<std::vector<NetworkAdapter>> adapters = list();
  if (!adapters) return -1;
  int n = 1;
  for (const NetworkAdapter& a : *adapters) {
    if (entries != nullptr) entries->push_back(AdapterEntryText(n, a.description));
    // `index` is 0-based and `n` is 1-based. An index of -1 or past the end changes nothing in the
    // context, and the result is still 0.
    if (n == index + 1) {
      c.adapterMac = a.mac;
      c.adapter = {a.ip, a.device, a.index};
      c.adapterMask = a.mask;
    }
    ++n;
  }
  return 0;
}

void OnAdapterChanged(ExchangeContext& c, int selection, int entryCount,
                      const AdapterLister& list) {
  // With no entries the socket and the current adapter are kept.
  if (entryCount <= 0) return;
  c.CloseSocket();
  // Clearing first means that a selection past the current list leaves no adapter rather than the
  // previous one.
  c.adapter = {};
  c.adapterMask.clear();
  c.adapterMac = {};
  ListAdaptersAndChoose(c, selection, nullptr, list);
}

}  // namespace nw
