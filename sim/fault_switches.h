// Misbehaviour a simulated module can be told to show, for tests of the tool's failure paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw::sim {

struct ModuleFaults {
  bool silent = false;     // answers nothing
  bool duplicate = false;  // sends every answer twice
  bool badEcho = false;    // a write's echo differs from the block received in one byte
  bool oversized = false;  // every answer is longer than a module datagram may be
  std::optional<std::uint8_t> lengthByte;  // read answers carry this length instead of 42
  std::optional<std::uint8_t> otherCode;   // answers carry this command code instead
  int delayMs = 0;                         // wait before answering
};

// One "--fault" switch: "[MODULE:]KIND[=VALUE]". MODULE is a 1-based module number; without it
// the fault applies to every module. Kinds: silent, duplicate, bad-echo, oversized, length=N,
// other-code=N (any base C accepts: 0x84, 132; without a value the code a module never sends for
// that request), delay=MS.
struct FaultSwitch {
  int module = 0;  // 0: every module
  std::string kind;
  std::optional<std::uint32_t> value;
};

// The parsed switch, or nothing with `error` set.
std::optional<FaultSwitch> ParseFaultSwitch(const std::string& text, std::string& error);

// Applies the switch to `faults` (already range-checked by the parser).
void ApplyFaultSwitch(const FaultSwitch& fault, ModuleFaults& faults);

}  // namespace nw::sim
