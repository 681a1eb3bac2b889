#include "config_changes.h"

#include <algorithm>

namespace nw {
namespace {

constexpr std::size_t At(std::size_t packetOffset) { return packetOffset - offset::kBody; }

void PutAddress(ParamsBlock& b, std::size_t packetOffset, std::uint32_t address) {
  for (std::size_t i = 0; i < 4; ++i) {
    b[At(packetOffset) + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
  }
}

void PutPort(ParamsBlock& b, std::size_t packetOffset, std::uint16_t port) {
  b[At(packetOffset)] = static_cast<std::uint8_t>(port & 0xFF);
  b[At(packetOffset) + 1] = static_cast<std::uint8_t>(port >> 8);
}

// The name the block holds: its bytes up to the first NUL.
std::string NameIn(const ParamsBlock& b) {
  const auto first = b.begin() + At(offset::kName);
  return std::string(first, std::find(first, first + kNameSize, 0));
}

}  // namespace

void ApplyChanges(const ConfigChanges& c, ParamsBlock& b) {
  if (c.name && *c.name != NameIn(b)) {
    const auto name = b.begin() + At(offset::kName);
    std::fill_n(name, kNameSize, 0);
    std::copy_n(c.name->begin(), std::min(c.name->size(), kNameSize), name);
  }
  if (c.mode) b[At(offset::kWorkMode)] = WorkModeByte(*c.mode);
  if (c.ip) PutAddress(b, offset::kModuleIp, *c.ip);
  if (c.mask) PutAddress(b, offset::kSubnetMask, *c.mask);
  if (c.gateway) PutAddress(b, offset::kGateway, *c.gateway);
  if (c.port) PutPort(b, offset::kModulePort, *c.port);
  if (c.targetIp) PutAddress(b, offset::kTargetIp, *c.targetIp);
  if (c.targetPort) PutPort(b, offset::kTargetPort, *c.targetPort);
}

}  // namespace nw
