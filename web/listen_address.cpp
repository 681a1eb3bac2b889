/*
 * Splits a --listen value into address and port and checks the address with inet_pton for its
 * family. It also marks loopback addresses, and any malformed part gives no value.
 */
#include "listen_address.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <charconv>

namespace nw::web {

std::optional<ListenAddress> ParseListenAddress(const std::string& text) {
  ListenAddress l;
  std::string portText;
  if (!text.empty() && text[0] == '[') {
    // "[::1]:8080" gives close = 4, address "::1" and port text "8080". Brackets without ":PORT"
    // are refused.
    const std::size_t close = text.find("]:");
    if (close == std::string::npos) return std::nullopt;
    l.address = text.substr(1, close - 1);
    portText = text.substr(close + 2);
    in6_addr v6{};
    if (inet_pton(AF_INET6, l.address.c_str(), &v6) != 1) return std::nullopt;
    l.loopback = IN6_IS_ADDR_LOOPBACK(&v6);
  } else {
    // The last ':' separates the port, so an unbracketed IPv6 address fails the IPv4 parse below.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    l.address = text.substr(0, colon);
    portText = text.substr(colon + 1);
    in_addr v4{};
    if (inet_pton(AF_INET, l.address.c_str(), &v4) != 1) return std::nullopt;
    // Loopback means any address whose first octet, in host order, is 127.
    l.loopback = (ntohl(v4.s_addr) >> 24) == 127;
  }
  const auto [end, ec] =
      std::from_chars(portText.data(), portText.data() + portText.size(), l.port);
  // Refuses an empty port, trailing characters such as "80x", and anything above 65535. Port 0 is
  // allowed.
  if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
      l.port > 65535) {
    return std::nullopt;
  }
  return l;
}

}  // namespace nw::web
