/*
 * Works on the raw 42-byte parameter block: decodes it through the packet decoder, lays a plan
 * entry's changes over it, and compares blocks field by field.
 */
#include "params_block.h"

#include <algorithm>
#include <cstring>

namespace nw {

ModuleParams DecodeBlock(const ParamsBlock& block) {
  ModulePacket p;
  // The block is copied into an otherwise default packet at the body offset, so the packet decoder
  // can read it.
  std::copy(block.begin(), block.end(), p.bytes.begin() + offset::kBody);
  return DecodeModuleParams(p);
}

std::uint8_t WorkModeByteIn(const ParamsBlock& block) {
  return block[SpecOf(ModuleField::kMode).at];
}

ParamsBlock ApplyEntry(const PlanEntry& e, const ParamsBlock& read) {
  ParamsBlock block = e.block.value_or(read);
  ApplyChanges(e.changes, block);
  return block;
}

void KeepOnlyEdits(PlanEntry& e) {
  if (!e.block) return;
  for (const FieldSpec& s : kModuleFields) {
    if (!GivesField(e.changes, s.field)) continue;
    ParamsBlock edited = *e.block;
    ApplyChanges(OnlyField(e.changes, s.field), edited);
    // Example: a backup that records the name "pump" and also gives the name "pump" changes no
    // byte, so that value is dropped.
    if (edited == *e.block) ClearField(e.changes, s.field);
  }
}

std::vector<PlanField> ChangedFields(const ParamsBlock& before, const ParamsBlock& after) {
  std::vector<PlanField> changed;
  for (const FieldSpec& s : kModuleFields) {
    if (!std::equal(before.begin() + s.at, before.begin() + s.at + s.size, after.begin() + s.at)) {
      changed.push_back(s.field);
    }
  }
  return changed;
}

}  // namespace nw
