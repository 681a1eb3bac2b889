/*
 * Flags conflicts among search answers: an IP used by several MACs, one MAC with differing
 * answers, an IP that does not parse, and an IP outside the adapter's subnet. Add stores every
 * answer's IP and name in one shared string, and Find returns one ModuleConflicts per answer, in
 * the order the answers were added. Both grouping passes sort small keys and scan runs of equal
 * keys.
 */
#include "conflicts.h"

#include <algorithm>

#include "ipv4_subnet.h"

namespace nw {

ConflictFlags ModuleConflicts::Flags() const {
  ConflictFlags flags = 0;
  // sharedWith counts the other MACs on this IP, so any nonzero count sets the bit.
  if (sharedWith > 0) flags |= kConflictSharedIp;
  if (outsideSubnet) flags |= kConflictOutsideSubnet;
  if (unreadableIp) flags |= kConflictUnreadableIp;
  if (sharedMac) flags |= kConflictSharedMac;
  return flags;
}

void ConflictFinder::Add(const FoundModule& m) {
  Answer a;
  a.mac = m.mac;
  if (const std::optional<std::uint32_t> ip = ParseDottedIpv4(m.ip)) {
    a.ip = *ip;
    a.readable = true;
  }
  // The IP and then the name are appended to texts_ and located by textAt and the two sizes: an
  // 8-character IP stored at offset 40 fills 40 to 47, and the name starts at 48.
  a.textAt = static_cast<std::uint32_t>(texts_.size());
  a.ipSize = static_cast<std::uint32_t>(m.ip.size());
  a.nameSize = static_cast<std::uint32_t>(m.name.size());
  texts_ += m.ip;
  texts_ += m.name;
  answers_.push_back(a);
}

std::string_view ConflictFinder::Texts(const Answer& a) const {
  return std::string_view(texts_).substr(a.textAt, a.ipSize + a.nameSize);
}

std::vector<ModuleConflicts> ConflictFinder::Find() const {
  std::vector<ModuleConflicts> result(answers_.size());
  for (std::size_t i = 0; i < answers_.size(); ++i) {
    const Answer& a = answers_[i];
    result[i].unreadableIp = !a.readable;
    if (a.readable && adapter_)
      result[i].outsideSubnet = !InSubnet(a.ip, adapter_->ip, adapter_->mask);
  }
  FindSharedIps(result);
  FindSharedMacs(result);
  return result;
}

std::vector<MarkedRow> ConflictFinder::MarkedRows() const {
  std::vector<MarkedRow> marked;
  const std::vector<ModuleConflicts> conflicts = Find();
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    if (const ConflictFlags flags = conflicts[i].Flags(); flags != 0) {
      marked.push_back({static_cast<std::uint32_t>(i), flags});
    }
  }
  return marked;
}

namespace {

// A MAC as one number, so that sorting compares integers rather than arrays.
std::uint64_t MacKey(const MacAddress& mac) {
  std::uint64_t key = 0;
  // Each byte is shifted in, so the first byte ends up most significant and integer order matches
  // byte order.
  for (const std::uint8_t b : mac) key = (key << 8) | b;
  return key;
}

}  // namespace

// The readable answers sorted by (IP, MAC): the distinct MACs of one IP then sit side by side.
// A search can find a hundred thousand modules, so no node per module; the keys are sorted by
// value, not through the answers.
void ConflictFinder::FindSharedIps(std::vector<ModuleConflicts>& result) const {
  struct Key {
    std::uint32_t ip;
    std::uint32_t index;
    std::uint64_t mac;
  };
  std::vector<Key> order;
  order.reserve(answers_.size());
  for (std::uint32_t i = 0; i < answers_.size(); ++i) {
    if (answers_[i].readable) order.push_back({answers_[i].ip, i, MacKey(answers_[i].mac)});
  }
  std::sort(order.begin(), order.end(),
            [](const Key& a, const Key& b) { return a.ip != b.ip ? a.ip < b.ip : a.mac < b.mac; });
  for (std::size_t first = 0; first < order.size();) {
    std::size_t end = first + 1;
    std::size_t macs = 1;
    while (end < order.size() && order[end].ip == order[first].ip) {
      // Within one IP the keys are sorted by MAC, so each change between neighbours is one more
      // distinct MAC. MACs A, A and B give macs 2, so each of the three answers gets sharedWith 1;
      // one MAC alone gives 0.
      if (order[end].mac != order[end - 1].mac) ++macs;
      ++end;
    }
    for (std::size_t k = first; k < end; ++k) result[order[k].index].sharedWith = macs - 1;
    first = end;
  }
}

// Answers with one MAC that differ in IP or name: two modules, not one that answered twice.
void ConflictFinder::FindSharedMacs(std::vector<ModuleConflicts>& result) const {
  struct Key {
    std::uint64_t mac;
    std::uint32_t index;
  };
  std::vector<Key> order;
  order.reserve(answers_.size());
  for (std::uint32_t i = 0; i < answers_.size(); ++i) order.push_back({MacKey(answers_[i].mac), i});
  std::sort(order.begin(), order.end(), [](const Key& a, const Key& b) { return a.mac < b.mac; });
  const auto same = [this](const Answer& a, const Answer& b) {
    return a.ipSize == b.ipSize && Texts(a) == Texts(b);
  };
  for (std::size_t first = 0; first < order.size();) {
    const Answer& head = answers_[order[first].index];
    std::size_t end = first + 1;
    bool differ = false;
    while (end < order.size() && order[end].mac == order[first].mac) {
      differ = differ || !same(answers_[order[end].index], head);
      ++end;
    }
    // If any answer differs from the run's first, every answer with that MAC is marked, the first
    // included.
    for (std::size_t k = first; k < end; ++k) result[order[k].index].sharedMac = differ;
    first = end;
  }
}

std::vector<ModuleConflicts> FindConflicts(const std::vector<FoundModule>& modules,
                                           const std::optional<AdapterSubnet>& adapter) {
  ConflictFinder finder(adapter);
  for (const FoundModule& m : modules) finder.Add(m);
  return finder.Find();
}

std::optional<AdapterSubnet> AdapterSubnetOf(const std::string& ip, const std::string& mask) {
  const auto address = ParseDottedIpv4(ip);
  const auto bits = ParseDottedIpv4(mask);
  // An unparsable IP or mask, or IP 0, gives no subnet, so Find skips the outside-subnet check.
  if (!address || !bits || *address == 0) return std::nullopt;
  return AdapterSubnet{*address, *bits};
}

}  // namespace nw
