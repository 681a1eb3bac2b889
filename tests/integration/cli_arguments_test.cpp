// The command-line tool's readers of typed values, as tables.
#include <gtest/gtest.h>

#include "commands.h"
#include "report/value_text.h"

namespace nw::cli {
namespace {

// A MAC is six pairs of hex digits, in either case, all separated by ':' or all by '-'.
TEST(ParseMacArgument, AcceptsSixPairsWithOneSeparator) {
  const MacAddress expected = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  for (const char* text : {"0A:1B:2C:3D:4E:5F", "0a:1b:2c:3d:4e:5f", "0A-1B-2C-3D-4E-5F"}) {
    EXPECT_EQ(ParseMacArgument(text), expected) << text;
  }
}

// Refused, in order: empty text, five pairs, a trailing separator, a non-hex digit, mixed
// separators, dots, no separators, a one-digit pair, a leading space, and an empty pair.
TEST(ParseMacArgument, RefusesEverythingElse) {
  for (const char* text : {"", "0A:1B:2C:3D:4E", "0A:1B:2C:3D:4E:5F:", "0A:1B:2C:3D:4E:5G",
                           "0A:1B-2C:3D:4E:5F", "0A.1B.2C.3D.4E.5F", "0A1B2C3D4E5F",
                           "0A:1B:2C:3D:4E:5", " 0A:1B:2C:3D:4E:5", "0A::1B:2C:3D:4E5F"}) {
    EXPECT_FALSE(ParseMacArgument(text)) << text;
  }
}

TEST(ParseIpv4Argument, ReadsDottedQuads) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"192.168.1.1", 0xC0A80101},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF},
      {"10.9.8.7", 0x0A090807},
      {"256.1.1.1", {}},
      {"1.2.3", {}},
      {"1.2.3.4.5", {}},
      {"1..3.4", {}},
      {"1.2.3.4 ", {}},
      {"-1.2.3.4", {}},
      {"1.2.3.0004", {}},
      {"a.b.c.d", {}},
      {"", {}},
      {"1.2.3.", {}},
      // A leading zero is ambiguous: other tools read 010 as octal 8.
      {"010.1.1.1", {}},
      {"10.01.1.1", {}},
      {"10.1.1.00", {}},
      {"10.0.1.0", 0x0A000100},
  };
  // The parser returns std::optional, so an empty {} in the table means the text must be refused.
  for (const auto& c : cases) EXPECT_EQ(ParseIpv4Argument(c.text), c.value) << c.text;
}

// Ranges no module can take as its IP or gateway; a gateway of 0.0.0.0 means none.
TEST(UnusableAddressText, NamesTheRange) {
  const struct {
    bool gateway;
    std::uint32_t address;
    const char* says;  // empty: usable
  } cases[] = {
      {false, 0x0A000001, ""},         {true, 0x0A000001, ""},
      {false, 0, "0.x.x.x"},           {true, 0, ""},
      {false, 0x00010203, "0.x.x.x"},  {true, 0x00010203, "0.x.x.x"},
      {false, 0x7F000005, "loopback"}, {true, 0x7F000001, "loopback"},
      {false, 0xDFFFFFFE, ""},         {false, 0xE0000001, "multicast"},
      {true, 0xEFFFFFFA, "multicast"}, {false, 0xFFFFFFFF, "broadcast"},
  };
  for (const auto& c : cases) {
    const std::string why = UnusableAddressText(c.gateway, c.address);
    // An empty says means the result must be empty; otherwise the result only has to contain it.
    if (*c.says == 0) {
      EXPECT_EQ(why, "") << c.address;
    } else {
      EXPECT_NE(why.find(c.says), std::string::npos) << c.address << ": " << why;
    }
  }
}

// Only plain decimal digits: no sign, no space, no leading zeros such as 000001, and nothing above
// 65535. Port 0 is accepted here, unlike in the communication port parser.
TEST(ParsePortArgument, ReadsZeroTo65535) {
  const struct {
    const char* text;
    std::optional<std::uint16_t> value;
  } cases[] = {{"0", 0},      {"1", 1},       {"60000", 60000}, {"65535", 65535},
               {"65536", {}}, {"99999", {}},  {"-1", {}},       {"", {}},
               {"12a", {}},   {"000001", {}}, {" 80", {}}};
  for (const auto& c : cases) EXPECT_EQ(ParsePortArgument(c.text), c.value) << c.text;
}

// A communication port is never taken modulo 65536, and 0 is no port.
TEST(ParseCommPortArgument, ReadsOneTo65535) {
  // 65536 and 65537 are refused, rather than wrapping to 0 and 1.
  const struct {
    const char* text;
    std::optional<std::uint16_t> value;
  } cases[] = {{"1", 1},      {"60000", 60000}, {"65535", 65535}, {"0", {}},  {"65536", {}},
               {"65537", {}}, {"", {}},         {" 1", {}},       {"1x", {}}, {"-1", {}}};
  for (const auto& c : cases) EXPECT_EQ(ParseCommPortArgument(c.text), c.value) << c.text;
}

// The bounds are inclusive. Leading zeros are accepted here (007 is 7), unlike in ports and
// addresses. 4294967296 is one past the largest uint32 and must be refused, not wrapped. Exponent
// notation is not a number.
TEST(ParseNumberArgument, ReadsDigitsWithinTheBounds) {
  const struct {
    const char* text;
    std::uint32_t low, high;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"1", 1, 10, 1},
      {"10", 1, 10, 10},
      {"0", 1, 10, {}},
      {"11", 1, 10, {}},
      {"007", 0, 10, 7},
      {"4294967295", 0, 4294967295u, 4294967295u},
      {"4294967296", 0, 4294967295u, {}},
      {" 5", 0, 10, {}},
      {"5 ", 0, 10, {}},
      {"+5", 0, 10, {}},
      {"", 0, 10, {}},
      {"1e3", 0, 5000, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseNumberArgument(c.text, c.low, c.high), c.value) << c.text;
  }
}

// Any of the four mode names in any case, or an index from 0 to 3 in the order TCP_Server,
// TCP_Client, UDP_Server, UDP_Client. A bare TCP and a trailing space are refused.
TEST(ParseWorkModeArgument, NamesInAnyCaseOrIndexes) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {{"TCP_Server", 0}, {"tcp_client", 1}, {"UDP_SERVER", 2},  {"Udp_Client", 3},
               {"0", 0},          {"3", 3},          {"4", {}},          {"-1", {}},
               {"TCP", {}},       {"", {}},          {"UDP_Client ", {}}};
  for (const auto& c : cases) EXPECT_EQ(ParseWorkModeArgument(c.text), c.value) << c.text;
}

// Short names so the rows of the tables below fit on one line each.
constexpr CodePage kGbk = CodePage::kGbk;
constexpr CodePage k1252 = CodePage::kWindows1252;

// The UTF-8 argument is converted to the module's code page, and the bytes that result are counted
// against a limit of 21. For example, ten Chinese characters take two GBK bytes each, 20 in all,
// and pass; eleven take 22 and are refused. A character the code page lacks refuses the whole
// name.
TEST(ParseModuleNameArgument, CountsBytesOfTheModuleCodePage) {
  const struct {
    const char* utf8;
    CodePage page;
    std::optional<std::string> bytes;
  } cases[] = {
      {"Pump 7", k1252, "Pump 7"},
      {"twenty-one bytes long", k1252, "twenty-one bytes long"},
      {"twenty-two bytes long.", k1252, {}},
      {"Café", k1252, "Caf\xE9"},  // Windows-1252
      {"泵", kGbk, "\xB1\xC3"},    // GBK
      {"一二三四五六七八九十", kGbk,
       "\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE"},
      {"一二三四五六七八九十一", kGbk, {}},  // 22 bytes
      {"泵", k1252, {}},                     // no place in Windows-1252
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseModuleNameArgument(c.utf8, c.page), c.bytes) << c.utf8;
  }
}

// The message says why a name was refused.
TEST(ModuleNameProblem, NamesTheReason) {
  // Each reason names the code page in its short form (CP1252, CP1251, GBK). A NUL inside the name
  // is refused even though the name fits.
  const struct {
    std::string utf8;
    CodePage page;
    const char* says;
  } cases[] = {
      {"泵", k1252, "has a character the module code page (CP1252) cannot hold"},
      {"twenty-two bytes long.", k1252, "is 22 bytes in the module code page (CP1252)"},
      {"一二三四五六七八九十一", kGbk, "is 22 bytes in the module code page (GBK)"},
      {std::string("a\0b", 3), k1252, "holds a NUL character"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseModuleNameArgument(c.utf8, c.page).has_value()) << c.utf8;
    EXPECT_NE(ModuleNameProblem(c.utf8, c.page).find(c.says), std::string::npos)
        << ModuleNameProblem(c.utf8, c.page);
  }
}

// What `set` writes: the block the module sent with the given fields changed, every other byte
// (a mode byte no form could show, name bytes past the NUL) as it was.
TEST(ApplyChanges, ChangesOnlyTheGivenFieldsOfTheBlockRead) {
  // Every field has a distinct value, so a field changed by mistake shows up when the decoded
  // packet is compared.
  const ModuleParams before{.name = "OLD",
                            .mode = 0,
                            .ip = 1,
                            .mask = 2,
                            .gateway = 3,
                            .port = 4,
                            .targetIp = 5,
                            .targetPort = 6};
  // The offset constants count from the start of the packet, while the block starts at kBody,
  // hence the subtractions. Byte 20 of the name field lies past the NUL that ends "OLD".
  ParamsBlock block = EncodeParamsBlock(before);
  block[offset::kWorkMode - offset::kBody] = 0xFF;
  block[offset::kName - offset::kBody + 20] = 0x7E;  // after the name's NUL
  ConfigChanges changes;
  changes.name = "NEW";
  changes.port = 60000;
  changes.targetIp = 0x0A000001;
  ApplyChanges(changes, block);

  // The block is wrapped in a write request and decoded, so the fields are checked as a module
  // would read them.
  ModulePacket packet = BuildWriteRequest({}, block);
  ModuleParams expected = before;
  expected.name = "NEW";
  expected.mode = 3;  // 0xFF reads as UDP_Client
  expected.port = 60000;
  expected.targetIp = 0x0A000001;
  EXPECT_EQ(DecodeModuleParams(packet), expected);
  // The raw byte keeps 0xFF even though it decodes as mode 3, because no mode was given.
  EXPECT_EQ(block[offset::kWorkMode - offset::kBody], 0xFF) << "the mode was not given";
  EXPECT_EQ(block[offset::kName - offset::kBody + 20], 0) << "a new name fills its whole field";

  // An empty ConfigChanges must leave every byte as it was, including the 0xFF mode byte.
  const ParamsBlock changed = block;
  ApplyChanges(ConfigChanges{}, block);
  EXPECT_EQ(block, changed);
}

}  // namespace
}  // namespace nw::cli
