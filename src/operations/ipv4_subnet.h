// IPv4 addresses and subnets as numbers: first octet in the most significant byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nw {

// Dotted decimal: four numbers 0-255 of one to three digits. Nothing for anything else, and
// nothing for a number with a leading zero: other tools read 010 as octal 8, so it is ambiguous.
std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text);

// Ranges no module can be given as its IP or gateway.
enum class UnusableRange : std::uint8_t {
  kNone,
  kThisNetwork,  // 0.0.0.0/8 (a gateway of 0.0.0.0, "none", excepted)
  kLoopback,     // 127.0.0.0/8: the host's own
  kMulticast,    // 224.0.0.0 and above: multicast, reserved, broadcast
};
UnusableRange ModuleIpRange(std::uint32_t ip);
UnusableRange GatewayRange(std::uint32_t gateway);

// A run of ones followed by zeros (0.0.0.0 and 255.255.255.255 included).
bool IsContiguousMask(std::uint32_t mask);

// What is wrong with giving a host this address in this subnet.
enum class AddressProblem : std::uint8_t {
  kNone,
  kBadMask,           // the mask is not a run of ones followed by zeros
  kNetworkAddress,    // the address is the subnet's own address (host part all zeros)
  kBroadcastAddress,  // the address is the subnet's broadcast address (host part all ones)
};

// /31 and /32 subnets have no network or broadcast address to avoid.
AddressProblem CheckHostAddress(std::uint32_t ip, std::uint32_t mask);

bool InSubnet(std::uint32_t ip, std::uint32_t subnetIp, std::uint32_t mask);

}  // namespace nw
