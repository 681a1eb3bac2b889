#include "ipv4_subnet.h"

namespace nw {

std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t end = part == 3 ? text.size() : text.find('.');
    if (end == std::string_view::npos || end == 0 || end > 3) return std::nullopt;
    std::uint32_t octet = 0;
    for (char c : text.substr(0, end)) {
      if (c < '0' || c > '9') return std::nullopt;
      octet = octet * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (octet > 255) return std::nullopt;
    address = (address << 8) | octet;
    text = part == 3 ? std::string_view{} : text.substr(end + 1);
  }
  return address;
}

bool IsContiguousMask(std::uint32_t mask) {
  const std::uint32_t hostBits = ~mask;
  return (hostBits & (hostBits + 1)) == 0;
}

AddressProblem CheckHostAddress(std::uint32_t ip, std::uint32_t mask) {
  if (!IsContiguousMask(mask)) return AddressProblem::kBadMask;
  const std::uint32_t hostBits = ~mask;
  if (hostBits <= 1) return AddressProblem::kNone;  // /31 and /32
  if ((ip & hostBits) == 0) return AddressProblem::kNetworkAddress;
  if ((ip & hostBits) == hostBits) return AddressProblem::kBroadcastAddress;
  return AddressProblem::kNone;
}

bool InSubnet(std::uint32_t ip, std::uint32_t subnetIp, std::uint32_t mask) {
  return (ip & mask) == (subnetIp & mask);
}

}  // namespace nw
