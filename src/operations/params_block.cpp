#include "params_block.h"

#include <algorithm>
#include <cstring>

namespace nw {
namespace {

// Where each field lies within the block.
struct Span {
  std::size_t at;
  std::size_t size;
};

Span SpanOf(PlanField field) {
  constexpr std::size_t b = offset::kBody;
  switch (field) {
    case PlanField::kName:
      return {offset::kName - b, kNameSize};
    case PlanField::kMode:
      return {offset::kWorkMode - b, 1};
    case PlanField::kIp:
      return {offset::kModuleIp - b, 4};
    case PlanField::kMask:
      return {offset::kSubnetMask - b, 4};
    case PlanField::kGateway:
      return {offset::kGateway - b, 4};
    case PlanField::kPort:
      return {offset::kModulePort - b, 2};
    case PlanField::kTargetIp:
      return {offset::kTargetIp - b, 4};
    case PlanField::kTargetPort:
      return {offset::kTargetPort - b, 2};
  }
  return {0, 0};
}

void PutAddress(ParamsBlock& block, PlanField field, std::uint32_t address) {
  const std::size_t at = SpanOf(field).at;
  for (std::size_t i = 0; i < 4; ++i) {
    block[at + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
  }
}

void PutPort(ParamsBlock& block, PlanField field, std::uint16_t port) {
  const std::size_t at = SpanOf(field).at;
  block[at] = static_cast<std::uint8_t>(port & 0xFF);
  block[at + 1] = static_cast<std::uint8_t>(port >> 8);
}

std::string NameOf(const ParamsBlock& block) {
  const auto* bytes = reinterpret_cast<const char*>(block.data());
  return std::string(bytes, strnlen(bytes, kNameSize));
}

void PutName(ParamsBlock& block, const std::string& name) {
  if (name == NameOf(block)) return;
  std::fill_n(block.begin(), kNameSize, 0);
  std::copy_n(name.begin(), std::min(name.size(), kNameSize), block.begin());
}

}  // namespace

ParamsBlock BlockOf(const ModulePacket& packet) {
  ParamsBlock block;
  std::copy_n(packet.bytes.begin() + offset::kBody, kParamsSize, block.begin());
  return block;
}

ModulePacket BuildWriteRequest(const MacAddress& mac, const ParamsBlock& block) {
  ModulePacket p = BuildRequest(CMD_SET_CONFIG, mac);
  p.bytes[offset::kLength] = kParamsSize;
  std::copy(block.begin(), block.end(), p.bytes.begin() + offset::kBody);
  return p;
}

ModuleParams DecodeBlock(const ParamsBlock& block) {
  ModulePacket p;
  std::copy(block.begin(), block.end(), p.bytes.begin() + offset::kBody);
  return DecodeModuleParams(p);
}

std::uint8_t WorkModeByte(const ParamsBlock& block) { return block[SpanOf(PlanField::kMode).at]; }

ParamsBlock ApplyEntry(const PlanEntry& e, const ParamsBlock& read) {
  ParamsBlock block = read;
  if (e.name) PutName(block, *e.name);
  if (e.mode) block[SpanOf(PlanField::kMode).at] = *e.mode;
  if (e.ip) PutAddress(block, PlanField::kIp, *e.ip);
  if (e.mask) PutAddress(block, PlanField::kMask, *e.mask);
  if (e.gateway) PutAddress(block, PlanField::kGateway, *e.gateway);
  if (e.port) PutPort(block, PlanField::kPort, *e.port);
  if (e.targetIp) PutAddress(block, PlanField::kTargetIp, *e.targetIp);
  if (e.targetPort) PutPort(block, PlanField::kTargetPort, *e.targetPort);
  return block;
}

std::vector<PlanField> ChangedFields(const ParamsBlock& before, const ParamsBlock& after) {
  std::vector<PlanField> changed;
  for (PlanField f : kPlanFields) {
    const Span s = SpanOf(f);
    if (!std::equal(before.begin() + s.at, before.begin() + s.at + s.size, after.begin() + s.at)) {
      changed.push_back(f);
    }
  }
  return changed;
}

}  // namespace nw
