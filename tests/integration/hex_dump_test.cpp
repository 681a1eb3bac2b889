// The troubleshooting dump of one datagram.
#include <gtest/gtest.h>

#include <algorithm>

#include "hex_dump.h"

namespace nw::cli {
namespace {

// The header names the direction, the size and the far address. Each 16 bytes then take a line
// with a four-digit hex offset, lower-case bytes padded to full width, and a text column where
// bytes outside 0x20..0x7E show as '.'. So 0x00, 0x7F, 0x1F and 0xFF become dots, while 0x20 and
// 0x7E print.
TEST(FormatDatagram, HeaderThenSixteenBytesALine) {
  const std::uint8_t bytes[18] = {'O', 'R', 'V', 0x00, 0x7F, 0x1F, 0x20, 0x7E, 0xFF,
                                  9,   10,  11,  12,   13,   14,   15,   16,   17};
  const struct {
    bool outgoing;
    std::size_t size;
    // First octet in the high byte: 0x0A000102 prints as 10.0.1.2.
    std::uint32_t address;
    std::uint16_t port;
    const char* expected;
  } cases[] = {
      {true, 0, 0xFFFFFFFF, 50000, "sent 0 bytes to 255.255.255.255:50000\n"},
      {false, 3, 0x0A000102, 60000,
       "received 3 bytes from 10.0.1.2:60000\n"
       "  0000  4f 52 56                                         |ORV|\n"},
      {false, 18, 0x7F000001, 1,
       "received 18 bytes from 127.0.0.1:1\n"
       "  0000  4f 52 56 00 7f 1f 20 7e ff 09 0a 0b 0c 0d 0e 0f  |ORV... ~........|\n"
       "  0010  10 11                                            |..|\n"},
  };
  // Every case dumps the first size bytes of the same array; size 0 gives the header alone.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDatagram(c.outgoing, bytes, c.size, c.address, c.port), c.expected);
  }
}

// A datagram the exchange saw reads as its bytes do; one longer than a module datagram says how
// long it really was, that it was dropped, and shows the 280 bytes that were kept.
TEST(FormatDatagram, ReceivedDatagrams) {
  ReceivedDatagram d;
  for (std::size_t i = 0; i < kPacketSize; ++i) d.packet.bytes[i] = static_cast<std::uint8_t>(i);
  d.fromIp = 0x0A000001;
  d.fromPort = 5;
  d.size = 18;
  EXPECT_EQ(FormatDatagram(false, d),
            FormatDatagram(false, d.packet.bytes.data(), 18, 0x0A000001, 5));

  d.size = 600;
  d.truncated = true;
  const std::string text = FormatDatagram(false, d);
  const std::string header =
      "received 600 bytes from 10.0.0.1:5 (longer than a module datagram: dropped; its first 280 "
      "bytes follow)\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  const std::string dump = text.substr(header.size());
  EXPECT_EQ(dump, FormatDatagram(false, d.packet.bytes.data(), kPacketSize, 0x0A000001, 5)
                      .substr(std::string("received 280 bytes from 10.0.0.1:5\n").size()));
  // 280 bytes make 17 full lines of 16 and one line of 8.
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 18) << "280 bytes, 16 a line";
  // The last line starts at 0x110 = 272, and bytes 272..279 were filled as i cut to a byte,
  // 0x10..0x17.
  EXPECT_NE(dump.find("  0110  10 11 12 13 14 15 16 17  "), std::string::npos) << dump;
}

}  // namespace
}  // namespace nw::cli
