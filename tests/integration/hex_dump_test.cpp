// The troubleshooting dump of one datagram.
#include <gtest/gtest.h>

#include "hex_dump.h"

namespace nw::cli {
namespace {

TEST(FormatDatagram, HeaderThenSixteenBytesALine) {
  const std::uint8_t bytes[18] = {'O', 'R', 'V', 0x00, 0x7F, 0x1F, 0x20, 0x7E, 0xFF,
                                  9,   10,  11,  12,   13,   14,   15,   16,   17};
  const struct {
    bool outgoing;
    std::size_t size;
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
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDatagram(c.outgoing, bytes, c.size, c.address, c.port), c.expected);
  }
}

}  // namespace
}  // namespace nw::cli
