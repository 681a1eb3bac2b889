/*
 * Starts Winsock, asking for version 2.2, and releases it on Windows; elsewhere start succeeds and
 * release does nothing.
 */
#include "socket_layer.h"

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace nw {

#ifdef _WIN32
bool StartSocketLayer() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void ReleaseSocketLayer() { WSACleanup(); }
#else
bool StartSocketLayer() { return true; }
void ReleaseSocketLayer() {}
#endif

}  // namespace nw
