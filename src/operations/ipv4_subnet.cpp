/*
 * Parses dotted IPv4 text into a number with the first octet in the top byte, and judges addresses
 * and masks by bit arithmetic on that number.
 */
#include "ipv4_subnet.h"

namespace nw {

std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    // The last part runs to the end of the text, so "1.2.3.4.5" gives "4.5" here and fails the
    // digit check.
    const std::size_t end = part == 3 ? text.size() : text.find('.');
    if (end == std::string_view::npos || end == 0 || end > 3) return std::nullopt;
    if (end > 1 && text[0] == '0') return std::nullopt;  // 010: decimal 10 or octal 8?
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

UnusableRange ModuleIpRange(std::uint32_t ip) {
  const std::uint32_t first = ip >> 24;
  if (first == 0) return UnusableRange::kThisNetwork;
  if (first == 127) return UnusableRange::kLoopback;
  if (first >= 224) return UnusableRange::kMulticast;
  return UnusableRange::kNone;
}

UnusableRange GatewayRange(std::uint32_t gateway) {
  return gateway == 0 ? UnusableRange::kNone : ModuleIpRange(gateway);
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
