#include "fault_switches.h"

#include <cerrno>
#include <cstdlib>

namespace nw::sim {
namespace {

struct KindRule {
  const char* name;
  bool needsValue;
  bool allowsValue;
  std::uint32_t maxValue;
};

constexpr KindRule kKinds[] = {
    {"silent", false, false, 0},           {"duplicate", false, false, 0},
    {"bad-echo", false, false, 0},         {"oversized", false, false, 0},
    {"length", true, true, 255},           {"other-code", false, true, 255},
    {"delay", true, true, 60 * 60 * 1000},
};

// A whole unsigned number in decimal, hex (0x..) or octal; nothing for anything else.
std::optional<std::uint32_t> ParseNumber(const std::string& text) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

const KindRule* FindKind(const std::string& name) {
  for (const KindRule& k : kKinds) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

}  // namespace

std::optional<FaultSwitch> ParseFaultSwitch(const std::string& text, std::string& error) {
  FaultSwitch fault;
  std::string rest = text;
  if (const auto colon = rest.find(':'); colon != std::string::npos) {
    const auto number = ParseNumber(rest.substr(0, colon));
    if (!number || *number == 0) {
      error = "fault \"" + text + "\": the module number before ':' must be 1 or more";
      return std::nullopt;
    }
    fault.module = static_cast<int>(*number);
    rest = rest.substr(colon + 1);
  }
  std::string valueText;
  const auto equals = rest.find('=');
  const bool hasValue = equals != std::string::npos;
  if (hasValue) {
    valueText = rest.substr(equals + 1);
    rest = rest.substr(0, equals);
  }
  const KindRule* kind = FindKind(rest);
  if (kind == nullptr) {
    error = "fault \"" + text + "\": unknown kind \"" + rest +
            "\" (silent, duplicate, bad-echo, oversized, length=N, other-code[=N], delay=MS)";
    return std::nullopt;
  }
  if ((kind->needsValue && !hasValue) || (hasValue && !kind->allowsValue)) {
    error =
        "fault \"" + text + "\": " + rest + (kind->needsValue ? " needs" : " takes no") + " value";
    return std::nullopt;
  }
  if (hasValue) {
    fault.value = ParseNumber(valueText);
    if (!fault.value || *fault.value > kind->maxValue) {
      error = "fault \"" + text + "\": the value must be a number from 0 to " +
              std::to_string(kind->maxValue);
      return std::nullopt;
    }
  }
  fault.kind = rest;
  return fault;
}

void ApplyFaultSwitch(const FaultSwitch& fault, ModuleFaults& faults) {
  const std::string& k = fault.kind;
  if (k == "silent") faults.silent = true;
  if (k == "duplicate") faults.duplicate = true;
  if (k == "bad-echo") faults.badEcho = true;
  if (k == "oversized") faults.oversized = true;
  if (k == "length") faults.lengthByte = static_cast<std::uint8_t>(*fault.value);
  if (k == "delay") faults.delayMs = static_cast<int>(*fault.value);
  // 0 stands for "a code this request never gets": chosen per request by the module.
  if (k == "other-code") faults.otherCode = static_cast<std::uint8_t>(fault.value.value_or(0));
}

}  // namespace nw::sim
