#include "hex_dump.h"

#include <cstdio>

#include "protocol/packet.h"

namespace nw::cli {
namespace {

constexpr std::size_t kBytesPerLine = 16;

std::string DumpLine(const std::uint8_t* data, std::size_t size, std::size_t at) {
  char text[32];
  std::snprintf(text, sizeof text, "  %04zx ", at);
  std::string line = text;
  std::string printable;
  for (std::size_t i = at; i < at + kBytesPerLine; ++i) {
    if (i < size) {
      std::snprintf(text, sizeof text, " %02x", data[i]);
      line += text;
      printable += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '.';
    } else {
      line += "   ";
    }
  }
  return line + "  |" + printable + "|\n";
}

}  // namespace

std::string FormatDatagram(bool outgoing, const std::uint8_t* data, std::size_t size,
                           std::uint32_t address, std::uint16_t port) {
  std::string text = (outgoing ? "sent " : "received ") + std::to_string(size) + " bytes " +
                     (outgoing ? "to " : "from ") + FormatIpv4(address) + ":" +
                     std::to_string(port) + "\n";
  for (std::size_t at = 0; at < size; at += kBytesPerLine) text += DumpLine(data, size, at);
  return text;
}

void PrintDatagram(bool outgoing, const std::uint8_t* data, std::size_t size, std::uint32_t address,
                   std::uint16_t port) {
  const std::string text = FormatDatagram(outgoing, data, size, address, port);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace nw::cli
