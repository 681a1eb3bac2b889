#include "conflicts.h"

#include <algorithm>
#include <numeric>

#include "ipv4_subnet.h"

namespace nw {

ConflictFlags ModuleConflicts::Flags() const {
  ConflictFlags flags = 0;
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

// The readable answers sorted by (IP, MAC): the distinct MACs of one IP then sit side by side.
// A search can find a hundred thousand modules, so no node per module.
void ConflictFinder::FindSharedIps(std::vector<ModuleConflicts>& result) const {
  std::vector<std::uint32_t> order;
  order.reserve(answers_.size());
  for (std::uint32_t i = 0; i < answers_.size(); ++i) {
    if (answers_[i].readable) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [this](std::uint32_t x, std::uint32_t y) {
    const Answer& a = answers_[x];
    const Answer& b = answers_[y];
    return a.ip != b.ip ? a.ip < b.ip : a.mac < b.mac;
  });
  for (std::size_t first = 0; first < order.size();) {
    std::size_t end = first + 1;
    std::size_t macs = 1;
    while (end < order.size() && answers_[order[end]].ip == answers_[order[first]].ip) {
      if (answers_[order[end]].mac != answers_[order[end - 1]].mac) ++macs;
      ++end;
    }
    for (std::size_t k = first; k < end; ++k) result[order[k]].sharedWith = macs - 1;
    first = end;
  }
}

// Answers with one MAC that differ in IP or name: two modules, not one that answered twice.
void ConflictFinder::FindSharedMacs(std::vector<ModuleConflicts>& result) const {
  std::vector<std::uint32_t> order(answers_.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::sort(order.begin(), order.end(),
            [this](std::uint32_t x, std::uint32_t y) { return answers_[x].mac < answers_[y].mac; });
  const auto same = [this](const Answer& a, const Answer& b) {
    return a.ipSize == b.ipSize && Texts(a) == Texts(b);
  };
  for (std::size_t first = 0; first < order.size();) {
    const Answer& head = answers_[order[first]];
    std::size_t end = first + 1;
    bool differ = false;
    while (end < order.size() && answers_[order[end]].mac == head.mac) {
      differ = differ || !same(answers_[order[end]], head);
      ++end;
    }
    for (std::size_t k = first; k < end; ++k) result[order[k]].sharedMac = differ;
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
  if (!address || !bits || *address == 0) return std::nullopt;
  return AdapterSubnet{*address, *bits};
}

}  // namespace nw
