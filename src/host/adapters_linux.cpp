/*
 * Builds the adapter list from getifaddrs, which gives one entry per address per interface. Note
 * merges the entries by interface index into a map. The MAC comes from the AF_PACKET entry, and
 * the address and mask come from the first AF_INET entry. The adapters then leave the map in
 * ascending index order, and loopback ones are moved last.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "adapters.h"

namespace nw {
namespace {

struct Found {
  NetworkAdapter adapter;
  bool hasIpv4 = false;
};

std::string AddressText(const sockaddr* address) {
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  return text;
}

void Note(std::map<unsigned, Found>& byIndex, const ifaddrs& entry) {
  const unsigned index = if_nametoindex(entry.ifa_name);
  // Skips entries that have no address, or whose name maps to no index.
  if (index == 0 || entry.ifa_addr == nullptr) return;
  Found& f = byIndex[index];
  f.adapter.device = entry.ifa_name;
  f.adapter.index = index;
  f.adapter.loopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
  if (entry.ifa_addr->sa_family == AF_PACKET) {
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
    // At most six bytes are copied. A shorter hardware address leaves the remaining bytes zero.
    std::copy_n(ll->sll_addr, std::min<std::size_t>(ll->sll_halen, 6), f.adapter.mac.begin());
  } else if (entry.ifa_addr->sa_family == AF_INET && !f.hasIpv4) {
    f.adapter.ip = AddressText(entry.ifa_addr);
    if (entry.ifa_netmask != nullptr) f.adapter.mask = AddressText(entry.ifa_netmask);
    f.hasIpv4 = true;
  }
}

}  // namespace

std::optional<std::vector<NetworkAdapter>> ListNetworkAdapters() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::map<unsigned, Found> byIndex;  // the kernel's interface order, then loopback last
  for (const ifaddrs* e = list; e != nullptr; e = e->ifa_next) Note(byIndex, *e);
  // Freed before building the list, since Note has already copied every field it uses into owned
  // strings.
  freeifaddrs(list);

  std::vector<NetworkAdapter> adapters;
  for (auto& [index, found] : byIndex) {
    NetworkAdapter& a = found.adapter;
    a.description = a.device + " (" + a.ip + ")";
    adapters.push_back(std::move(a));
  }
  ListLoopbackLast(adapters);
  return adapters;
}

}  // namespace nw
