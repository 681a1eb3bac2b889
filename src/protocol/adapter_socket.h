// The one way an exchange socket is opened on an adapter: the socket, its receive buffer (and
// timeout), the bind to the adapter's local port, broadcasts allowed. The single exchange and the
// batch of many both open theirs here.
#pragma once

#include <functional>
#include <optional>

#include "udp_socket.h"

namespace nw {

// What failed while opening the exchange socket, with the platform's number.
struct SocketFailure {
  enum class Step { kSocket, kBind } step;
  int error;
};

struct SocketOpening {
  AdapterBinding adapter;
  std::uint16_t localPort = 0;
  int receiveBufferBytes = 0;          // asked of the kernel so a burst of answers fits
  int receiveTimeoutMilliseconds = 0;  // 0: none set
  std::function<void()> beforeBind;    // optional: runs just before the bind (its trace)
};

// Opens `socket` as `how` says. Nothing on success, with `granted` set to the receive buffer the
// kernel granted; on failure the step that failed, and the socket is closed again.
std::optional<SocketFailure> OpenAdapterSocket(UdpSocket& socket, const SocketOpening& how,
                                               int& granted);

}  // namespace nw
