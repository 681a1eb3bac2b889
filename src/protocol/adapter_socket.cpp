/*
 * Opens an exchange socket in a fixed order: create it, set the timeout and buffer, run the
 * beforeBind hook, bind, then allow broadcast.
 */
#include "adapter_socket.h"

namespace nw {

std::optional<SocketFailure> OpenAdapterSocket(UdpSocket& socket, const SocketOpening& how,
                                               int& granted) {
  if (const int error = socket.Open(); error != 0) {
    return SocketFailure{SocketFailure::Step::kSocket, error};
  }
  if (how.receiveTimeoutMilliseconds > 0) socket.SetReceiveTimeout(how.receiveTimeoutMilliseconds);
  granted = socket.SetReceiveBuffer(how.receiveBufferBytes);
  if (how.beforeBind) how.beforeBind();
  if (const int error = socket.Bind(how.adapter, how.localPort); error != 0) {
    // Only a bind failure has an open socket to close.
    socket.Close();
    return SocketFailure{SocketFailure::Step::kBind, error};
  }
  socket.EnableBroadcast();
  return std::nullopt;
}

}  // namespace nw
