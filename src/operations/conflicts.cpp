#include "conflicts.h"

#include <map>
#include <set>

#include "ipv4_subnet.h"

namespace nw {

std::vector<ModuleConflicts> FindConflicts(const std::vector<FoundModule>& modules,
                                           const std::optional<AdapterSubnet>& adapter) {
  std::vector<ModuleConflicts> result(modules.size());
  std::vector<std::optional<std::uint32_t>> ips(modules.size());
  std::map<std::uint32_t, std::set<MacAddress>> macsByIp;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    ips[i] = ParseDottedIpv4(modules[i].ip);
    if (!ips[i]) {
      result[i].unreadableIp = true;
      continue;
    }
    macsByIp[*ips[i]].insert(modules[i].mac);
    if (adapter) result[i].outsideSubnet = !InSubnet(*ips[i], adapter->ip, adapter->mask);
  }
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (ips[i]) result[i].sharedWith = macsByIp[*ips[i]].size() - 1;
  }
  return result;
}

std::optional<AdapterSubnet> AdapterSubnetOf(const std::string& ip, const std::string& mask) {
  const auto address = ParseDottedIpv4(ip);
  const auto bits = ParseDottedIpv4(mask);
  if (!address || !bits || *address == 0) return std::nullopt;
  return AdapterSubnet{*address, *bits};
}

}  // namespace nw
