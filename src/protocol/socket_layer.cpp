#include "socket_layer.h"

#include "platform.h"

namespace nw {

SocketLayer::SocketLayer() : error_(platform::StartSocketLayer()) {}

SocketLayer::~SocketLayer() {
  if (started()) platform::StopSocketLayer();
}

}  // namespace nw
