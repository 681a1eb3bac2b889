/*
 * Starts the platform's socket layer either through a free call or for a SocketLayer's life, and
 * stops it only after a successful start.
 */
#include "socket_layer.h"

#include "platform.h"

namespace nw {

int StartSocketLayer() { return platform::StartSocketLayer(); }

void StopSocketLayer() { platform::StopSocketLayer(); }

SocketLayer::SocketLayer() : error_(platform::StartSocketLayer()) {}

SocketLayer::~SocketLayer() {
  if (started()) platform::StopSocketLayer();
}

}  // namespace nw
