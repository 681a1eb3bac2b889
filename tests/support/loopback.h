// Sockets on the loopback adapter for engine tests: a peer that plays the module and a way to
// find a free local port.
#pragma once

#ifndef _WIN32
#include <net/if.h>
#endif

#include <chrono>
#include <cstdlib>
#include <optional>

#include "protocol/udp_socket.h"

namespace nw::test {

#ifdef _WIN32
// Windows lists no loopback adapter and a socket bound to 127.0.0.1 hears no broadcasts there: the
// Windows test run names the adapter of the network namespace it made (NW_TEST_ADAPTER_IP).
inline AdapterBinding LoopbackAdapter() {
  const char* ip = std::getenv("NW_TEST_ADAPTER_IP");
  return {ip != nullptr ? ip : "127.0.0.1", "", 0};
}
#else
inline AdapterBinding LoopbackAdapter() { return {"127.0.0.1", "lo", if_nametoindex("lo")}; }
#endif

// A port that nothing on the loopback adapter uses right now.
inline std::uint16_t FreeLoopbackPort() {
  UdpSocket s;
  s.Open();
  s.Bind(LoopbackAdapter(), 0);
  return s.LocalPort();
}

// Plays the modules: receives requests on its own port, answers by broadcast on loopback.
class LoopbackPeer {
 public:
  LoopbackPeer() {
    socket_.Open();
    socket_.EnableBroadcast();
    socket_.Bind(LoopbackAdapter(), 0);
  }
  std::uint16_t port() const { return socket_.LocalPort(); }

  // The next datagram, or nothing within the timeout.
  std::optional<ReceivedDatagram> Receive(std::chrono::milliseconds timeout) {
    int error = 0;
    if (socket_.Wait(static_cast<int>(timeout.count()), error) != WaitResult::kReadable) {
      return std::nullopt;
    }
    std::vector<ReceivedDatagram> got;
    socket_.ReceivePending(got, 1);
    if (got.empty()) return std::nullopt;
    return got.front();
  }

  void Broadcast(const std::uint8_t* data, std::size_t size, std::uint16_t toPort) {
    const AdapterBinding lo = LoopbackAdapter();
    socket_.SendTo(data, size, 0xFFFFFFFF, toPort, &lo);
  }
  void Broadcast(const ModulePacket& p, std::uint16_t toPort) {
    Broadcast(p.bytes.data(), p.bytes.size(), toPort);
  }

 private:
  UdpSocket socket_;
};

}  // namespace nw::test
