#include "config_changes.h"

#include <algorithm>

namespace nw {
namespace {

void PutNumber(ParamsBlock& b, const FieldSpec& spec, std::uint32_t value) {
  for (std::size_t i = 0; i < spec.size; ++i) {
    const std::size_t shift = spec.kind == FieldKind::kPort ? 8 * i : 8 * (spec.size - 1 - i);
    b[spec.at + i] = static_cast<std::uint8_t>(value >> shift);
  }
}

// The name the block holds: its bytes up to the first NUL.
std::string NameIn(const ParamsBlock& b, const FieldSpec& spec) {
  const auto first = b.begin() + spec.at;
  return std::string(first, std::find(first, first + spec.size, 0));
}

template <typename T>
std::optional<std::uint32_t> Widened(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

bool GivesField(const ConfigChanges& c, ModuleField field) {
  return field == ModuleField::kName ? c.name.has_value() : GivenNumber(c, field).has_value();
}

std::optional<std::uint32_t> GivenNumber(const ConfigChanges& c, ModuleField field) {
  switch (field) {
    case ModuleField::kName:
      return std::nullopt;
    case ModuleField::kMode:
      return Widened(c.mode);
    case ModuleField::kIp:
      return c.ip;
    case ModuleField::kMask:
      return c.mask;
    case ModuleField::kGateway:
      return c.gateway;
    case ModuleField::kPort:
      return Widened(c.port);
    case ModuleField::kTargetIp:
      return c.targetIp;
    case ModuleField::kTargetPort:
      return Widened(c.targetPort);
  }
  return std::nullopt;
}

void ClearField(ConfigChanges& c, ModuleField field) {
  switch (field) {
    case ModuleField::kName:
      c.name.reset();
      break;
    case ModuleField::kMode:
      c.mode.reset();
      break;
    case ModuleField::kIp:
      c.ip.reset();
      break;
    case ModuleField::kMask:
      c.mask.reset();
      break;
    case ModuleField::kGateway:
      c.gateway.reset();
      break;
    case ModuleField::kPort:
      c.port.reset();
      break;
    case ModuleField::kTargetIp:
      c.targetIp.reset();
      break;
    case ModuleField::kTargetPort:
      c.targetPort.reset();
      break;
  }
}

ConfigChanges OnlyField(const ConfigChanges& c, ModuleField field) {
  ConfigChanges only = c;
  for (const FieldSpec& s : kModuleFields) {
    if (s.field != field) ClearField(only, s.field);
  }
  return only;
}

void ApplyChanges(const ConfigChanges& c, ParamsBlock& b) {
  for (const FieldSpec& spec : kModuleFields) {
    if (spec.kind == FieldKind::kText) {
      if (!c.name || *c.name == NameIn(b, spec)) continue;
      std::fill_n(b.begin() + spec.at, spec.size, 0);
      std::copy_n(c.name->begin(), std::min(c.name->size(), spec.size), b.begin() + spec.at);
      continue;
    }
    const std::optional<std::uint32_t> value = GivenNumber(c, spec.field);
    if (!value) continue;
    if (spec.kind == FieldKind::kWorkMode) {
      b[spec.at] = WorkModeToByte(static_cast<int>(*value));
    } else {
      PutNumber(b, spec, *value);
    }
  }
}

}  // namespace nw
