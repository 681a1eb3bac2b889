#include "conflicts.h"

#include <algorithm>

#include "ipv4_subnet.h"

namespace nw {
namespace {

// Answers with one MAC that differ in IP or name: two modules, not one that answered twice.
void FlagSharedMacs(const std::vector<FoundModule>& modules, std::vector<ModuleConflicts>& result) {
  std::vector<std::size_t> order(modules.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return modules[a].mac < modules[b].mac; });
  for (std::size_t first = 0; first < order.size();) {
    std::size_t end = first + 1;
    bool differ = false;
    while (end < order.size() && modules[order[end]].mac == modules[order[first]].mac) {
      differ = differ || !(modules[order[end]] == modules[order[first]]);
      ++end;
    }
    for (std::size_t k = first; k < end; ++k) result[order[k]].sharedMac = differ;
    first = end;
  }
}

}  // namespace

std::vector<ModuleConflicts> FindConflicts(const std::vector<FoundModule>& modules,
                                           const std::optional<AdapterSubnet>& adapter) {
  std::vector<ModuleConflicts> result(modules.size());
  // (IP, MAC, answer) sorted: the distinct MACs of one IP then sit side by side. A search can
  // find a hundred thousand modules, so no node per module.
  struct Entry {
    std::uint32_t ip;
    MacAddress mac;
    std::size_t at;
  };
  std::vector<Entry> entries;
  entries.reserve(modules.size());
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const std::optional<std::uint32_t> ip = ParseDottedIpv4(modules[i].ip);
    if (!ip) {
      result[i].unreadableIp = true;
      continue;
    }
    entries.push_back({*ip, modules[i].mac, i});
    if (adapter) result[i].outsideSubnet = !InSubnet(*ip, adapter->ip, adapter->mask);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.ip != b.ip ? a.ip < b.ip : a.mac < b.mac;
  });
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first;
    std::size_t macs = 1;
    while (last + 1 < entries.size() && entries[last + 1].ip == entries[first].ip) {
      if (entries[last + 1].mac != entries[last].mac) ++macs;
      ++last;
    }
    for (std::size_t k = first; k <= last; ++k) result[entries[k].at].sharedWith = macs - 1;
    first = last + 1;
  }
  FlagSharedMacs(modules, result);
  return result;
}

std::optional<AdapterSubnet> AdapterSubnetOf(const std::string& ip, const std::string& mask) {
  const auto address = ParseDottedIpv4(ip);
  const auto bits = ParseDottedIpv4(mask);
  if (!address || !bits || *address == 0) return std::nullopt;
  return AdapterSubnet{*address, *bits};
}

}  // namespace nw
