/*
 * Wraps an IPv4 UDP socket behind one interface for Winsock and POSIX, keeping the handle as an
 * integer. A caller Opens, Binds to an adapter's device or address, may enable broadcast or set a
 * timeout and buffer size, then alternates Wait and ReceivePending while SendTo sends. Each call
 * returns the platform's error number instead of throwing, and on Windows the first Open starts
 * Winsock for the whole process. On Linux, ReceivePending reads in batches of up to 64 with
 * recvmmsg. Elsewhere it makes one recvfrom per datagram. Both paths mark a datagram longer than
 * the packet as truncated.
 */
#include "udp_socket.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform.h"

#ifdef _WIN32
#include "socket_layer.h"
#else
#include <net/if.h>
#endif

namespace nw {
namespace {

platform::SocketHandle Sock(std::uintptr_t handle) {
  return static_cast<platform::SocketHandle>(handle);
}

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

}  // namespace

// The moved-from socket is left closed, so only one object ever closes the handle.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    // The handle held before is closed first so it does not leak; the self-move check keeps a
    // socket from closing its own handle.
    Close();
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

int UdpSocket::Open() {
  // Reopening closes any earlier handle first.
  Close();
#ifdef _WIN32
  // Winsock refuses every call before WSAStartup (WSANOTINITIALISED). Programs start it in main();
  // this start, once per process, covers the rest (tests, tools) and is released at exit.
  static const SocketLayer layer;
  // The layer is built on the first Open only; if its start-up failed, every later Open returns
  // that same error.
  if (!layer.started()) return layer.error();
#endif
  // A failed socket() gives INVALID_SOCKET or -1, and both convert to kClosed (all bits set), so
  // IsOpen reports the failure.
  handle_ = static_cast<std::uintptr_t>(::socket(AF_INET, SOCK_DGRAM, 0));
  return IsOpen() ? 0 : platform::LastSocketError();
}

void UdpSocket::Close() {
  // The handle is swapped for kClosed before it is closed, so a second Close or the destructor
  // does nothing.
  if (IsOpen()) platform::CloseSocket(Sock(std::exchange(handle_, kClosed)));
}

int UdpSocket::BindAddress(std::uint32_t address, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(address, port);
  if (::bind(Sock(handle_), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    return platform::LastSocketError();
  }
  return 0;
}

int UdpSocket::BindToDevice(const std::string& device) {
#ifdef SO_BINDTODEVICE
  // The option length is the name's size without its terminator.
  if (::setsockopt(Sock(handle_), SOL_SOCKET, SO_BINDTODEVICE, device.c_str(),
                   static_cast<socklen_t>(device.size())) != 0) {
    return platform::LastSocketError();
  }
  return 0;
#else
  (void)device;
  // Where the platform has no SO_BINDTODEVICE this succeeds without doing anything;
  // DeviceBindingSupported tells callers which case applies.
  return 0;
#endif
}

int UdpSocket::Bind(const AdapterBinding& adapter, std::uint16_t port) {
#ifdef SO_BINDTODEVICE
  // With a device named, the socket takes any address of that interface, which also catches
  // broadcast replies.
  if (!adapter.device.empty()) {
    if (const int error = BindToDevice(adapter.device); error != 0) return error;
    return BindAddress(INADDR_ANY, port);
  }
#endif
  // inet_addr rules: an empty or unreadable text gives 255.255.255.255, which does not bind.
  return BindAddress(ntohl(inet_addr(adapter.ip.c_str())), port);
}

void UdpSocket::EnableBroadcast() {
  int on = 1;
  ::setsockopt(Sock(handle_), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
               sizeof on);
}

void UdpSocket::SetReceiveTimeout(int milliseconds) {
#ifdef _WIN32
  // Winsock takes the timeout as a DWORD of milliseconds; POSIX takes a timeval, so 1500 ms
  // becomes 1 s and 500000 µs.
  DWORD value = static_cast<DWORD>(milliseconds);
#else
  timeval value{milliseconds / 1000, static_cast<suseconds_t>(milliseconds % 1000) * 1000};
#endif
  ::setsockopt(Sock(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
               sizeof value);
}

int UdpSocket::SetReceiveBuffer(int bytes) {
  ::setsockopt(Sock(handle_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes),
               sizeof bytes);
  // Linux grants double the size asked for and caps it at a system limit, so the size read back is
  // the one that holds; 0 if the query fails.
  int granted = 0;
  socklen_t length = sizeof granted;
  ::getsockopt(Sock(handle_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted), &length);
  return granted;
}

std::uint16_t UdpSocket::LocalPort() const {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  // Returns 0 when the query fails; a socket bound to port 0 reads back the port the system
  // picked.
  if (::getsockname(Sock(handle_), reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
  return ntohs(a.sin_port);
}

int UdpSocket::SendTo(const std::uint8_t* data, std::size_t size, std::uint32_t address,
                      std::uint16_t port, const AdapterBinding* source) {
  sockaddr_in to = MakeAddress(address, port);
#if defined(IP_PKTINFO) && !defined(_WIN32)
  // Only with an interface index does the datagram go out with IP_PKTINFO; otherwise plain sendto
  // lets routing choose.
  if (source != nullptr && source->index != 0) {
    // Leave from the adapter's own address and device, whatever the routing table prefers.
    iovec iov{const_cast<std::uint8_t*>(data), size};
    // Sized and aligned for exactly one in_pktinfo control message, as CMSG_FIRSTHDR and CMSG_DATA
    // require.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // ipi_ifindex picks the outgoing interface and ipi_spec_dst the source address.
    info.ipi_ifindex = static_cast<int>(source->index);
    info.ipi_spec_dst.s_addr = inet_addr(source->ip.c_str());
    // An ip text inet_addr cannot read gives INADDR_NONE, so INADDR_ANY is used instead and the
    // interface's own address is chosen.
    if (info.ipi_spec_dst.s_addr == INADDR_NONE) info.ipi_spec_dst.s_addr = INADDR_ANY;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    if (::sendmsg(Sock(handle_), &msg, 0) < 0) return platform::LastSocketError();
    return 0;
  }
#else
  (void)source;
#endif
  // UDP sends a datagram whole or not at all, so any non-negative count is success.
  if (::sendto(Sock(handle_), reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
    return platform::LastSocketError();
  }
  return 0;
}

WaitResult UdpSocket::Wait(int timeoutMs, int& error) {
  pollfd p{};
  p.fd = Sock(handle_);
  p.events = POLLIN;
  // Watches one descriptor for reading. A timeoutMs of 0 checks without waiting, and a negative
  // value waits with no limit.
  const int r = platform::Poll(&p, 1, timeoutMs);
  if (r < 0) {
    error = platform::LastSocketError();
#ifndef _WIN32
    // A signal interrupting poll is reported as a timeout so callers simply wait again; error
    // still holds EINTR.
    if (error == EINTR) return WaitResult::kTimeout;
#endif
    return WaitResult::kError;
  }
  return r == 0 ? WaitResult::kTimeout : WaitResult::kReadable;
}

#if defined(__linux__)
int UdpSocket::ReceivePending(std::vector<ReceivedDatagram>& out, std::size_t max) {
  // At most 64 datagrams per recvmmsg call; a larger max repeats the loop.
  constexpr std::size_t kBatch = 64;
  while (max > 0) {
    const std::size_t n = std::min(max, kBatch);
    // Left uninitialized: a wake-up often brings one datagram, and zeroing all the slots each
    // time would cost more than receiving it. Each datagram is padded when it is handed on.
    std::uint8_t slots[kBatch][kPacketSize];
    iovec iov[kBatch];
    sockaddr_in from[kBatch];
    mmsghdr msgs[kBatch];
    // Only the headers in use are zeroed, so msg_control is null and msg_flags starts clear before
    // recvmmsg fills them.
    std::memset(msgs, 0, n * sizeof msgs[0]);
    for (std::size_t i = 0; i < n; ++i) {
      iov[i] = {slots[i], kPacketSize};
      msgs[i].msg_hdr.msg_name = &from[i];
      msgs[i].msg_hdr.msg_namelen = sizeof from[i];
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    // MSG_TRUNC: msg_len tells a longer datagram's real length.
    const int got = ::recvmmsg(Sock(handle_), msgs, static_cast<unsigned>(n),
                               MSG_DONTWAIT | MSG_TRUNC, nullptr);
    // MSG_DONTWAIT turns an empty queue into EAGAIN rather than a wait, whatever receive timeout
    // the socket has.
    if (got < 0) {
      const int error = errno;
      // EAGAIN means the queue is drained, which is success; datagrams from earlier batches stay
      // in out.
      return (error == EAGAIN || error == EWOULDBLOCK) ? 0 : error;
    }
    for (int i = 0; i < got; ++i) {
      ReceivedDatagram& d = out.emplace_back();  // its packet all zero
      // With MSG_TRUNC, a 300-byte datagram gives msg_len 300 while only 280 bytes sit in its
      // slot, so size exceeds the packet and truncated is set.
      d.size = msgs[i].msg_len;
      d.truncated = (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
      // Copies at most one slot, so the rest of the zeroed packet stays as padding.
      std::memcpy(d.packet.bytes.data(), slots[i], std::min<std::size_t>(d.size, kPacketSize));
      d.fromIp = ntohl(from[i].sin_addr.s_addr);
      d.fromPort = ntohs(from[i].sin_port);
    }
    max -= static_cast<std::size_t>(got);
    // A short batch means the queue emptied; a full one may have more behind it, so the loop asks
    // again while max allows.
    if (static_cast<std::size_t>(got) < n) return 0;
  }
  return 0;
}
#else
// One recvfrom per datagram. Winsock fails the receive of a datagram longer than 280 bytes with
// WSAEMSGSIZE (10040) after taking its first 280 bytes off the queue: it is handed on marked
// truncated, as Linux reports it, so one stray large broadcast does not end an exchange.
// Datagrams read before an error stay in `out`.
int UdpSocket::ReceivePending(std::vector<ReceivedDatagram>& out, std::size_t max) {
  for (; max > 0; --max) {
    int error = 0;
    // Returns whatever Wait left in error, which is 0 when nothing is waiting.
    if (Wait(0, error) != WaitResult::kReadable) return error;
    ReceivedDatagram d;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const int got =
        ::recvfrom(Sock(handle_), reinterpret_cast<char*>(d.packet.bytes.data()),
                   static_cast<int>(kPacketSize), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) {
      error = platform::LastSocketError();
      // Any error other than too-long ends the read; would-block counts as an empty queue and
      // returns 0.
      if (error != platform::kMessageTooLong) return error == platform::kWouldBlock ? 0 : error;
      d.truncated = true;
    }
    // A cut datagram's real length is unknown here, so size is set to one past the packet (281),
    // marking it cut in the same way as a Linux size would.
    d.size = d.truncated ? kPacketSize + 1 : static_cast<std::size_t>(got);
    d.fromIp = ntohl(from.sin_addr.s_addr);
    d.fromPort = ntohs(from.sin_port);
    out.push_back(d);
  }
  return 0;
}
#endif

int AddressInUseError() { return platform::kAddressInUse; }

std::uint32_t InetAddr(const std::string& text) { return ntohl(inet_addr(text.c_str())); }

bool DeviceBindingSupported() {
#ifdef SO_BINDTODEVICE
  return true;
#else
  return false;
#endif
}

}  // namespace nw
