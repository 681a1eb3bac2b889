// Every difference between Winsock and POSIX sockets lives here.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace nw::platform {

#ifdef _WIN32
using SocketHandle = SOCKET;
inline constexpr SocketHandle kInvalidSocket = INVALID_SOCKET;
inline int LastSocketError() { return WSAGetLastError(); }
inline int CloseSocket(SocketHandle s) { return closesocket(s); }
inline int Poll(pollfd* fds, unsigned n, int timeoutMs) { return WSAPoll(fds, n, timeoutMs); }
inline constexpr int kAddressInUse = WSAEADDRINUSE;
#else
using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
inline int LastSocketError() { return errno; }
inline int CloseSocket(SocketHandle s) { return ::close(s); }
inline int Poll(pollfd* fds, unsigned n, int timeoutMs) { return ::poll(fds, n, timeoutMs); }
inline constexpr int kAddressInUse = EADDRINUSE;
#endif

}  // namespace nw::platform
