// Address conflicts among the modules a search found: two modules answering with one IP, two
// answering as one MAC (a write to that MAC reaches both), and modules whose IP lies outside the
// chosen adapter's subnet (found by broadcast, but not reachable by their IP from this adapter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "found_module.h"

namespace nw {

struct AdapterSubnet {
  std::uint32_t ip = 0;
  std::uint32_t mask = 0;
  bool operator==(const AdapterSubnet&) const = default;
};

// Why a module needs attention, one bit per reason: what a window keeps for each row.
using ConflictFlags = std::uint8_t;
inline constexpr ConflictFlags kConflictSharedIp = 1 << 0;
inline constexpr ConflictFlags kConflictOutsideSubnet = 1 << 1;
inline constexpr ConflictFlags kConflictUnreadableIp = 1 << 2;
inline constexpr ConflictFlags kConflictSharedMac = 1 << 3;

struct ModuleConflicts {
  // How many other modules (other MACs) answered with the same IP; a module that answered twice
  // does not conflict with itself.
  std::size_t sharedWith = 0;
  bool outsideSubnet = false;  // a readable IP outside the adapter's subnet
  bool unreadableIp = false;   // the IP text is not a dotted IPv4 address: neither check applies
  bool sharedMac = false;      // another answer with this MAC carried another IP or name
  bool Any() const { return sharedWith > 0 || outsideSubnet || unreadableIp || sharedMac; }
  ConflictFlags Flags() const;
  bool operator==(const ModuleConflicts&) const = default;
};

// A row of a search's answers that needs attention, and why (never 0).
struct MarkedRow {
  std::uint32_t row = 0;
  ConflictFlags flags = 0;
  bool operator==(const MarkedRow&) const = default;
};

// Keeps what the conflicts are judged by (the address, the MAC, the IP and name bytes) for each
// answer of one search, a few dozen bytes each, so that they can be worked out where the answers
// arrive: on the exchange's worker, off the window's thread. Without an adapter subnet (the
// adapter has no IPv4 address) nothing is outside.
class ConflictFinder {
 public:
  explicit ConflictFinder(const std::optional<AdapterSubnet>& adapter) : adapter_(adapter) {}

  void Add(const FoundModule& module);
  std::size_t size() const { return answers_.size(); }
  // One entry per answer added, in the same order.
  std::vector<ModuleConflicts> Find() const;
  // The answers that have any conflict, in order.
  std::vector<MarkedRow> MarkedRows() const;

 private:
  struct Answer {
    std::uint32_t ip = 0;  // when readable
    MacAddress mac{};
    bool readable = false;
    std::uint32_t textAt = 0;  // where the IP text and the name start in texts_
    std::uint32_t ipSize = 0;
    std::uint32_t nameSize = 0;
  };
  std::string_view Texts(const Answer& a) const;
  void FindSharedIps(std::vector<ModuleConflicts>& result) const;
  void FindSharedMacs(std::vector<ModuleConflicts>& result) const;

  std::optional<AdapterSubnet> adapter_;
  std::vector<Answer> answers_;
  std::string texts_;  // every answer's IP text followed by its name
};

// One entry per found module, in the same order.
std::vector<ModuleConflicts> FindConflicts(const std::vector<FoundModule>& modules,
                                           const std::optional<AdapterSubnet>& adapter);

// The adapter's subnet from its address and mask texts; nothing when the adapter has no IPv4
// address (0.0.0.0) or either text does not read.
std::optional<AdapterSubnet> AdapterSubnetOf(const std::string& ip, const std::string& mask);

}  // namespace nw
