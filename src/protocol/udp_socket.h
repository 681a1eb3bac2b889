// A move-only IPv4 UDP socket. Errors are the platform's own numbers (errno, WSAGetLastError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "packet.h"

namespace nw {

// Where an exchange socket receives and sends from.
struct AdapterBinding {
  std::string ip;      // dotted IPv4 text of the adapter's first address; empty when none chosen
  std::string device;  // interface name (Linux); empty when none chosen
  unsigned index = 0;  // interface index; 0 when none chosen
};

struct ReceivedDatagram {
  ModulePacket packet;       // zero-padded to 280 bytes
  std::size_t size = 0;      // the datagram's length; over 280 when it was cut
  bool truncated = false;    // the datagram was longer than 280 bytes: only 280 were kept
  std::uint32_t fromIp = 0;  // first octet in the top byte
  std::uint16_t fromPort = 0;
};

enum class WaitResult { kReadable, kTimeout, kError };

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // 0, or the platform's error number.
  int Open();
  bool IsOpen() const { return handle_ != kClosed; }
  void Close();

  // Receives at `port` on the adapter: on Linux every address of that device (a socket bound to
  // a unicast address would miss broadcast replies); elsewhere the adapter's own address. With no
  // device named, binds to the dotted address as it stands. 0 or an error number.
  int Bind(const AdapterBinding& adapter, std::uint16_t port);
  // Binds to an address and port as given (0.0.0.0 for any); for the simulator and tests.
  int BindAddress(std::uint32_t address, std::uint16_t port);
  int BindToDevice(const std::string& device);
  void EnableBroadcast();
  void SetReceiveTimeout(int milliseconds);
  // Asks for a receive buffer of `bytes` and returns what the kernel granted.
  int SetReceiveBuffer(int bytes);
  std::uint16_t LocalPort() const;

  // Sends one datagram. With a source adapter, the datagram leaves from its address and device.
  int SendTo(const std::uint8_t* data, std::size_t size, std::uint32_t address, std::uint16_t port,
             const AdapterBinding* source = nullptr);

  WaitResult Wait(int timeoutMs, int& error);
  // Appends every datagram that is already waiting, at most `max`, without blocking.
  // 0, or an error number; datagrams read before the error stay appended. A datagram longer than
  // 280 bytes arrives cut and marked truncated.
  int ReceivePending(std::vector<ReceivedDatagram>& out, std::size_t max);

 private:
  // The platform's handle, kept as a number so that its headers stay inside the wrapper.
  static constexpr std::uintptr_t kClosed = ~std::uintptr_t{0};
  std::uintptr_t handle_ = kClosed;
};

// Whether a socket can be tied to one network interface (SO_BINDTODEVICE on Linux).
bool DeviceBindingSupported();

// The platform's inet_addr: dotted text with the classic rules (fewer parts, octal and hex parts)
// to an address held first octet in the top byte; a rejected text gives 255.255.255.255.
std::uint32_t InetAddr(const std::string& text);

// The platform's number for "address already in use" (98 on Linux, 10048 on Windows).
int AddressInUseError();

}  // namespace nw
