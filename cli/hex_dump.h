// Troubleshooting output: every datagram the exchange sends or receives, on stderr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/udp_socket.h"

namespace nw::cli {

// "sent 280 bytes to 255.255.255.255:50000" and 16 bytes a line in hex and printable text.
std::string FormatDatagram(bool outgoing, const std::uint8_t* data, std::size_t size,
                           std::uint32_t address, std::uint16_t port);
// The same for a datagram the exchange saw; one longer than a module datagram says so.
std::string FormatDatagram(bool outgoing, const ReceivedDatagram& datagram);
// Writes FormatDatagram to stderr in one piece.
void PrintDatagram(bool outgoing, const ReceivedDatagram& datagram);

}  // namespace nw::cli
