// The simulator's socket loop: hears requests on one interface and sends the modules' answers,
// delayed answers and foreign datagrams when they are due.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/udp_socket.h"
#include "sim_options.h"
#include "virtual_module.h"

namespace nw::sim {

class Simulator {
 public:
  Simulator(SimOptions options, std::vector<VirtualModule> modules);

  // Opens and binds the socket. Nothing, or why it failed.
  std::optional<std::string> Open();
  std::uint16_t port() const { return socket_.LocalPort(); }

  // Serves until `stop` is set. `stopForeign` ends the foreign datagrams early. 0, or the error
  // number that ended it.
  int Run(const std::atomic<bool>& stop, const std::atomic<bool>& stopForeign);

 private:
  using Clock = std::chrono::steady_clock;
  struct Outgoing {
    Datagram bytes;
    std::uint32_t address;
    std::uint16_t port;
  };

  void Handle(const ReceivedDatagram& d);
  // Queues the module's answers to the request; how many.
  int Schedule(VirtualModule& m, const ReceivedDatagram& d, std::uint32_t to,
               Clock::time_point now);
  void SendDue(Clock::time_point now);
  void SendForeign(Clock::time_point now, bool stopped);
  int WaitMs(Clock::time_point now) const;
  void Send(const Outgoing& o);

  SimOptions options_;
  std::vector<VirtualModule> modules_;
  // Each module's place by its MAC: an addressed request costs one lookup, not one per module.
  std::unordered_multimap<std::uint64_t, std::size_t> byMac_;  // mac-of: one MAC, two modules
  UdpSocket socket_;
  std::multimap<Clock::time_point, Outgoing> due_;  // equal times keep their order
  // Where foreign datagrams go: the last requester, once there has been one.
  std::optional<Outgoing> foreignTarget_;
  Clock::time_point nextForeign_{};
  int foreignSent_ = 0;
};

}  // namespace nw::sim
