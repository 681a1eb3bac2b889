// Address conflicts among the modules a search found: two modules answering with one IP, and
// modules whose IP lies outside the chosen adapter's subnet (found by broadcast, but not reachable
// by their IP from this adapter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search.h"

namespace nw {

struct AdapterSubnet {
  std::uint32_t ip = 0;
  std::uint32_t mask = 0;
  bool operator==(const AdapterSubnet&) const = default;
};

struct ModuleConflicts {
  // How many other modules (other MACs) answered with the same IP; a module that answered twice
  // does not conflict with itself.
  std::size_t sharedWith = 0;
  bool outsideSubnet = false;  // a readable IP outside the adapter's subnet
  bool unreadableIp = false;   // the IP text is not a dotted IPv4 address: neither check applies
  bool Any() const { return sharedWith > 0 || outsideSubnet || unreadableIp; }
  bool operator==(const ModuleConflicts&) const = default;
};

// One entry per found module, in the same order. Without an adapter subnet (the adapter has no
// IPv4 address) nothing is outside.
std::vector<ModuleConflicts> FindConflicts(const std::vector<FoundModule>& modules,
                                           const std::optional<AdapterSubnet>& adapter);

// The adapter's subnet from its address and mask texts; nothing when the adapter has no IPv4
// address (0.0.0.0) or either text does not read.
std::optional<AdapterSubnet> AdapterSubnetOf(const std::string& ip, const std::string& mask);

}  // namespace nw
