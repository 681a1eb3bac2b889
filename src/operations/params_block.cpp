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

}  // namespace

ModuleParams DecodeBlock(const ParamsBlock& block) {
  ModulePacket p;
  std::copy(block.begin(), block.end(), p.bytes.begin() + offset::kBody);
  return DecodeModuleParams(p);
}

std::uint8_t WorkModeByte(const ParamsBlock& block) { return block[SpanOf(PlanField::kMode).at]; }

ParamsBlock ApplyEntry(const PlanEntry& e, const ParamsBlock& read) {
  ConfigChanges changes;
  changes.name = e.name;
  if (e.mode) changes.mode = *e.mode;
  changes.ip = e.ip;
  changes.mask = e.mask;
  changes.gateway = e.gateway;
  changes.port = e.port;
  changes.targetIp = e.targetIp;
  changes.targetPort = e.targetPort;
  ParamsBlock block = read;
  ApplyChanges(changes, block);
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
