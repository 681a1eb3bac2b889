/*
 * Formats datagrams for the verbose trace. A header line gives the direction, size and peer, and
 * the bytes follow 16 to a line with a hex offset, hex values and printable text. For a received
 * datagram flagged truncated, only the first kPacketSize bytes held are dumped, after a note.
 */
#include "hex_dump.h"

#include <cstdio>

#include "protocol/packet.h"

namespace nw::cli {
namespace {

constexpr std::size_t kBytesPerLine = 16;

std::string DumpLine(const std::uint8_t* data, std::size_t size, std::size_t at) {
  char text[32];
  // The offset is hex with at least four digits: the second line of a 280-byte datagram starts "
  // 0010".
  std::snprintf(text, sizeof text, "  %04zx ", at);
  std::string line = text;
  std::string printable;
  for (std::size_t i = at; i < at + kBytesPerLine; ++i) {
    if (i < size) {
      std::snprintf(text, sizeof text, " %02x", data[i]);
      line += text;
      // Only bytes 0x20 to 0x7E print as themselves; any other byte shows as '.'.
      printable += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '.';
    } else {
      // Three spaces stand in for each missing byte, so the printable column lines up on a short
      // last line.
      line += "   ";
    }
  }
  return line + "  |" + printable + "|\n";
}

std::string Header(bool outgoing, std::size_t size, std::uint32_t address, std::uint16_t port) {
  return (outgoing ? "sent " : "received ") + std::to_string(size) + " bytes " +
         (outgoing ? "to " : "from ") + FormatIpv4(address) + ":" + std::to_string(port);
}

std::string Dump(const std::uint8_t* data, std::size_t size) {
  std::string text;
  // The line count rounds up: 280 bytes make 18 lines, and the last holds 8 bytes.
  for (std::size_t at = 0; at < size; at += kBytesPerLine) text += DumpLine(data, size, at);
  return text;
}

}  // namespace

std::string FormatDatagram(bool outgoing, const std::uint8_t* data, std::size_t size,
                           std::uint32_t address, std::uint16_t port) {
  return Header(outgoing, size, address, port) + "\n" + Dump(data, size);
}

std::string FormatDatagram(bool outgoing, const ReceivedDatagram& d) {
  if (!d.truncated) {
    return FormatDatagram(outgoing, d.packet.bytes.data(), d.size, d.fromIp, d.fromPort);
  }
  // The header still gives d.size, but the dump is limited to the kPacketSize bytes the packet
  // buffer holds.
  return Header(outgoing, d.size, d.fromIp, d.fromPort) +
         " (longer than a module datagram: dropped; its first " + std::to_string(kPacketSize) +
         " bytes follow)\n" + Dump(d.packet.bytes.data(), kPacketSize);
}

void PrintDatagram(bool outgoing, const ReceivedDatagram& d) {
  const std::string text = FormatDatagram(outgoing, d);
  // A single fwrite keeps the header and its lines together as one write.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace nw::cli
