/*
 * Parses a simulator fault switch of the form [N: or every=N:]kind[=value], checks it against a
 * table of kinds, and applies it to a module's faults. ParseFaultSwitch splits off the module
 * choice and then the value, looks the kind up in kKinds, and reads the value in the form that
 * kind takes. Each refusal comes back in `error` together with the switch text. AppliesTo uses the
 * module or `every` to decide which places a parsed switch hits, and ApplyFaultSwitch sets the
 * matching ModuleFaults field.
 */
#include "fault_switches.h"

#include <cerrno>
#include <cstdlib>

namespace nw::sim {
namespace {

enum class ValueForm { kNone, kNumber, kAddress };

// needsValue: the "=value" part is required. form: how the value is read, and kNone refuses any
// value. maxValue: the largest number accepted in kNumber form; it is not used for addresses.
struct KindRule {
  const char* name;
  bool needsValue;
  ValueForm form;
  std::uint32_t maxValue;
};

// other-code is the only kind whose value is optional: needsValue is false, but its form accepts a
// number.
constexpr KindRule kKinds[] = {
    {"silent", false, ValueForm::kNone, 0},
    {"duplicate", false, ValueForm::kNone, 0},
    {"bad-echo", false, ValueForm::kNone, 0},
    {"oversized", false, ValueForm::kNone, 0},
    {"length", true, ValueForm::kNumber, 255},
    {"other-code", false, ValueForm::kNumber, 255},
    {"delay", true, ValueForm::kNumber, 60 * 60 * 1000},
    {"ip", true, ValueForm::kAddress, 0},
    {"mac-of", true, ValueForm::kNumber, kMaxModules},
};

constexpr const char* kKindList =
    "silent, duplicate, bad-echo, oversized, length=N, other-code[=N], delay=MS, ip=A.B.C.D, "
    "mac-of=N";
constexpr const char* kEveryPrefix = "every=";

// A whole unsigned number in decimal, hex (0x..) or octal; nothing for anything else.
std::optional<std::uint32_t> ParseNumber(const std::string& text) {
  // strtoull would skip leading whitespace and accept a sign, turning a minus into a huge value.
  // So a sign or a leading space is refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  // Base 0 picks the base from the text: "0x1F" is 31, "017" is 15, and "17" is 17.
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // errno catches overflow, *end refuses trailing text such as "12ms", and the bound keeps the
  // value within 32 bits.
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// Four decimal parts 0-255 separated by dots, nothing else.
}  // namespace

std::optional<std::uint32_t> ParseAddress(const std::string& text) {
  std::uint32_t address = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && (at >= text.size() || text[at++] != '.')) return std::nullopt;
    std::size_t digits = 0;
    std::uint32_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3; ++at, ++digits) {
      value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
    }
    if (digits == 0 || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (at != text.size()) return std::nullopt;
  return address;
}

namespace {

const KindRule* FindKind(const std::string& name) {
  for (const KindRule& k : kKinds) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

// "N" or "every=N" before the ':'. Nothing, or why it was refused.
std::optional<std::string> ReadChoice(const std::string& choice, FaultSwitch& fault) {
  // rfind at position 0 succeeds only when the text starts with "every=".
  const bool every = choice.rfind(kEveryPrefix, 0) == 0;
  const std::string numberText = every ? choice.substr(std::string(kEveryPrefix).size()) : choice;
  const auto number = ParseNumber(numberText);
  // 0 is refused because AppliesTo reads a zero module or zero `every` as no choice, and every=0
  // would divide by zero.
  if (!number || *number == 0 || *number > kMaxModules) {
    return std::string(every ? "N in every=N" : "the module number before ':'") +
           " must be a number from 1 to " + std::to_string(kMaxModules);
  }
  (every ? fault.every : fault.module) = *number;
  return std::nullopt;
}

// The value after '=' in the form the kind takes. Nothing, or why it was refused.
std::optional<std::string> ReadValue(const KindRule& kind, const std::string& text,
                                     FaultSwitch& fault) {
  if (kind.form == ValueForm::kAddress) {
    fault.value = ParseAddress(text);
    if (!fault.value) return "the value must be an IPv4 address such as 192.168.1.101";
    return std::nullopt;
  }
  fault.value = ParseNumber(text);
  if (!fault.value || *fault.value > kind.maxValue) {
    return "the value must be a number from 0 to " + std::to_string(kind.maxValue);
  }
  return std::nullopt;
}

}  // namespace

std::optional<FaultSwitch> ParseFaultSwitch(const std::string& text, std::string& error) {
  const auto refuse = [&](const std::string& why) {
    error = "fault \"" + text + "\": " + why;
    return std::nullopt;
  };
  FaultSwitch fault;
  std::string rest = text;
  if (const auto colon = rest.find(':'); colon != std::string::npos) {
    if (const auto why = ReadChoice(rest.substr(0, colon), fault)) return refuse(*why);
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
  if (kind == nullptr) return refuse("unknown kind \"" + rest + "\" (" + kKindList + ")");
  // A kind that needs a value must have one, and a kNone kind must have none. Of the table's
  // kinds, only other-code may either have a value or not.
  if ((kind->needsValue && !hasValue) || (hasValue && kind->form == ValueForm::kNone)) {
    return refuse(rest + (kind->needsValue ? " needs" : " takes no") + " value");
  }
  if (hasValue) {
    if (const auto why = ReadValue(*kind, valueText, fault)) return refuse(*why);
  }
  // The kind is kept by name, and ApplyFaultSwitch compares it against the same names.
  fault.kind = rest;
  return fault;
}

bool AppliesTo(const FaultSwitch& fault, std::uint32_t place) {
  // A module number takes precedence over `every`. With every=3 the places 3, 6 and 9 are hit.
  // With neither set, every place is hit.
  if (fault.module != 0) return place == fault.module;
  if (fault.every != 0) return place % fault.every == 0;
  return true;
}

void ApplyFaultSwitch(const FaultSwitch& fault, ModuleFaults& faults) {
  const std::string& k = fault.kind;
  if (k == "silent") faults.silent = true;
  if (k == "duplicate") faults.duplicate = true;
  if (k == "bad-echo") faults.badEcho = true;
  if (k == "oversized") faults.oversized = true;
  // ParseFaultSwitch requires a value for these kinds, so fault.value holds one here. The length
  // limit of 255 fits the byte.
  if (k == "length") faults.lengthByte = static_cast<std::uint8_t>(*fault.value);
  if (k == "delay") faults.delayMs = static_cast<int>(*fault.value);
  if (k == "ip") faults.ip = *fault.value;
  if (k == "mac-of") faults.macOf = *fault.value;
  // 0 stands for "a code this request never gets": chosen per request by the module.
  if (k == "other-code") faults.otherCode = static_cast<std::uint8_t>(fault.value.value_or(0));
}

}  // namespace nw::sim
