// Misbehaviour a simulated module can be told to show, for tests of the tool's failure paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw::sim {

// Module numbers fit the two bytes a simulated module's MAC counts them in.
inline constexpr std::uint32_t kMaxModules = 65535;

struct ModuleFaults {
  bool silent = false;     // answers nothing
  bool duplicate = false;  // sends every answer twice
  bool badEcho = false;    // a write's echo differs from the block received in one byte
  bool oversized = false;  // every answer is longer than a module datagram may be
  std::optional<std::uint8_t> lengthByte;  // read answers carry this length instead of 42
  std::optional<std::uint8_t> otherCode;   // answers carry this command code instead
  int delayMs = 0;                         // wait before answering
  std::optional<std::uint32_t> ip;         // starts with this IP instead of its own
  std::optional<std::uint32_t> macOf;      // answers as module N's MAC (two modules, one MAC)
};

// One "--fault" switch: "[WHICH:]KIND[=VALUE]". WHICH is a module's place in the simulator
// (1 = first) or "every=N" for every Nth module (N, 2N, 3N, ...); without it the fault applies to
// every module. Kinds: silent, duplicate, bad-echo, oversized, length=N, other-code=N (any base C
// accepts: 0x84, 132; without a value the code a module never sends for that request), delay=MS,
// ip=A.B.C.D (the module starts with that IP, so two modules can share one), mac-of=N (the module
// answers as module N's MAC, so two modules share one).
struct FaultSwitch {
  std::uint32_t module = 0;  // one module; 0: see `every`
  std::uint32_t every = 0;   // every Nth module; 0 (and module 0): every module
  std::string kind;
  std::optional<std::uint32_t> value;  // a number, or an IPv4 address (first octet on top)
};

// Dotted decimal A.B.C.D, each part 0-255 in at most three digits; nothing otherwise.
std::optional<std::uint32_t> ParseAddress(const std::string& text);

// Whether the switch is meant for the module at `place` (1-based).
bool AppliesTo(const FaultSwitch& fault, std::uint32_t place);

// The parsed switch, or nothing with `error` set.
std::optional<FaultSwitch> ParseFaultSwitch(const std::string& text, std::string& error);

// Applies the switch to `faults` (already range-checked by the parser).
void ApplyFaultSwitch(const FaultSwitch& fault, ModuleFaults& faults);

}  // namespace nw::sim
