// One simulated module: its identity, the configuration it keeps, and its answers to requests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fault_switches.h"
#include "protocol/packet.h"

namespace nw::sim {

using Datagram = std::vector<std::uint8_t>;

// Size of an answer under the "oversized" fault: more than any module datagram may be.
inline constexpr std::size_t kOversizedBytes = kPacketSize + 120;

class VirtualModule {
 public:
  // Module `number` (1-based, at most kMaxModules): name "SIM MODULE <n>", MAC
  // 02:00:00:00:hi:lo, IP counted up from 192.168.1.101 over host addresses only (x.x.x.1 to
  // x.x.x.254) unless the faults give one, the rest of the configuration fixed.
  explicit VirtualModule(int number, ModuleFaults faults = {});

  const MacAddress& mac() const { return mac_; }
  ModuleParams config() const;
  const ModuleFaults& faults() const { return faults_; }

  // The datagrams this module sends in answer to one received datagram (none when the request is
  // not for it). A write keeps the received block as the new configuration.
  std::vector<Datagram> Answer(const ModulePacket& request);

 private:
  ModulePacket Reply(std::uint8_t command) const;
  ModulePacket AnswerSearch() const;
  ModulePacket AnswerRead() const;
  ModulePacket AnswerWrite(const ModulePacket& request);
  std::uint8_t OtherCode(std::uint8_t requestCommand) const;

  MacAddress mac_{};
  std::array<std::uint8_t, kParamsSize> block_{};  // the configuration as it travels
  ModuleFaults faults_;
};

// The host address `steps` places after `first`, counting host addresses only (x.x.x.1 to
// x.x.x.254): 192.168.1.254 is followed by 192.168.2.1. `first` must be such an address.
std::uint32_t HostAddressAfter(std::uint32_t first, std::uint32_t steps);

// True for a datagram a module treats as a request: the magic and a request code 1-4.
bool IsRequest(const ModulePacket& packet);

}  // namespace nw::sim
