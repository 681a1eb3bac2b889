// Every difference between Winsock and POSIX sockets lives here.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace nw::platform {

#ifdef _WIN32
using SocketHandle = SOCKET;
inline constexpr SocketHandle kInvalidSocket = INVALID_SOCKET;
// Winsock keeps its error per thread in WSAGetLastError, not in errno, so callers read socket
// errors only through here.
inline int LastSocketError() { return WSAGetLastError(); }
inline int CloseSocket(SocketHandle s) { return closesocket(s); }
// WSAPoll takes the same pollfd array as poll and returns the same count: 0 on timeout, negative
// on error.
inline int Poll(pollfd* fds, unsigned n, int timeoutMs) { return WSAPoll(fds, n, timeoutMs); }
inline constexpr int kAddressInUse = WSAEADDRINUSE;  // 10048
inline constexpr int kWouldBlock = WSAEWOULDBLOCK;
inline constexpr int kMessageTooLong = WSAEMSGSIZE;  // 10040

// Winsock 2.2. 0, or the error WSAStartup returned.
inline int StartSocketLayer() {
  // Filled in by WSAStartup and not read afterwards.
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data);
}
// Each successful WSAStartup needs one matching WSACleanup.
inline void StopSocketLayer() { WSACleanup(); }
#else
using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
inline int LastSocketError() { return errno; }
inline int CloseSocket(SocketHandle s) { return ::close(s); }
inline int Poll(pollfd* fds, unsigned n, int timeoutMs) { return ::poll(fds, n, timeoutMs); }
inline constexpr int kAddressInUse = EADDRINUSE;
inline constexpr int kWouldBlock = EWOULDBLOCK;

// POSIX sockets need no start-up, so this always returns 0 and the stop does nothing.
inline int StartSocketLayer() { return 0; }
inline void StopSocketLayer() {}
#endif

}  // namespace nw::platform
