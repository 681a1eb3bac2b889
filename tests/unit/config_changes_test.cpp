// Changes applied to the block a module sent: each field writes its own bytes and nothing else.
#include "operations/config_changes.h"

#include <gtest/gtest.h>

namespace nw {
namespace {

// A block whose every byte differs from its neighbours, with the mode byte given.
ParamsBlock Original(std::uint8_t modeByte) {
  // Checks ApplyChanges, which writes the fields set in a ConfigChanges into a ParamsBlock a
  // module sent and leaves every other byte as it was. Original fills the block so that a stray
  // write shows. Packet offsets become block indices by subtracting offset::kBody. Each field is
  // tried alone, then with the mode left unset, with nothing set, and with every field set; the
  // last must equal the block EncodeParamsBlock builds from the same parameters.
  ParamsBlock b;
  // Each byte is one more than the one before, modulo 256, so a field written even one place off
  // shows up as a mismatch.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0xA0 + i);
  b[offset::kWorkMode - offset::kBody] = modeByte;
  return b;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ConfigChangesTest, EachFieldAloneChangesOnlyItsBytes) {
  // The block starts at the packet body, so a packet offset minus kBody is the index in the block.
  const auto at = [](std::size_t packetOffset) { return packetOffset - offset::kBody; };
  // The rows pin down the layouts. A name fills 21 bytes, padded with NULs and without a
  // terminator when it is 21 long. IPv4 values go most significant byte first (0x0A000001 → 0A 00
  // 00 01). Ports go least significant byte first (60000 = 0xEA60 → 60 EA).
  const struct {
    const char* what;
    void (*change)(ConfigChanges&);
    std::size_t first;                // index in the block of the first byte written
    std::vector<std::uint8_t> bytes;  // what the field's bytes become
  } cases[] = {
      {"name", [](ConfigChanges& c) { c.name = "NEW"; }, at(offset::kName),
       Bytes(std::string("NEW") + std::string(18, '\0'))},
      {"name of 21 bytes", [](ConfigChanges& c) { c.name = "ABCDEFGHIJKLMNOPQRSTU"; },
       at(offset::kName), Bytes("ABCDEFGHIJKLMNOPQRSTU")},
      {"empty name", [](ConfigChanges& c) { c.name = ""; }, at(offset::kName),
       Bytes(std::string(21, '\0'))},
      {"mode", [](ConfigChanges& c) { c.mode = 2; }, at(offset::kWorkMode), {2}},
      {"mode 0", [](ConfigChanges& c) { c.mode = 0; }, at(offset::kWorkMode), {0}},
      {"ip", [](ConfigChanges& c) { c.ip = 0x0A000001; }, at(offset::kModuleIp), {0x0A, 0, 0, 1}},
      {"mask",
       [](ConfigChanges& c) { c.mask = 0xFFFF0000; },
       at(offset::kSubnetMask),
       {0xFF, 0xFF, 0, 0}},
      {"gateway",
       [](ConfigChanges& c) { c.gateway = 0xC0A80101; },
       at(offset::kGateway),
       {192, 168, 1, 1}},
      {"port", [](ConfigChanges& c) { c.port = 0x1234; }, at(offset::kModulePort), {0x34, 0x12}},
      {"target ip",
       [](ConfigChanges& c) { c.targetIp = 0x01020304; },
       at(offset::kTargetIp),
       {1, 2, 3, 4}},
      {"target port",
       [](ConfigChanges& c) { c.targetPort = 60000; },
       at(offset::kTargetPort),
       {0x60, 0xEA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh Original(7), so bytes left by an earlier case cannot hide or
    // fake a write.
    const ParamsBlock before = Original(7);
    ConfigChanges changes;
    c.change(changes);
    ParamsBlock block = before;
    ApplyChanges(changes, block);
    for (std::size_t i = 0; i < block.size(); ++i) {
      // Bytes inside the written range must equal the row's bytes; every byte outside it must be
      // unchanged from before.
      const bool inField = i >= c.first && i < c.first + c.bytes.size();
      EXPECT_EQ(block[i], inField ? c.bytes[i - c.first] : before[i]) << "byte " << i;
    }
  }
}

// A mode the module holds that no form could show (0xFF, 7) stays when the mode is not given.
TEST(ConfigChangesTest, TheModuleModeByteStaysWhenNoModeIsGiven) {
  // 0xFF and 7 are modes no form can show, and 3 is an ordinary one; with other fields set but no
  // mode, the mode byte must keep whatever the module held.
  for (const std::uint8_t mode : {0xFF, 7, 3}) {
    ConfigChanges changes;
    changes.name = "A name of 21 bytes!!!";
    changes.ip = 1;
    changes.port = 2;
    changes.targetPort = 3;
    ParamsBlock block = Original(mode);
    ApplyChanges(changes, block);
    EXPECT_EQ(block[offset::kWorkMode - offset::kBody], mode) << int{mode};
  }
}

TEST(ConfigChangesTest, NoChangeKeepsEveryByte) {
  ParamsBlock block = Original(0xFF);
  // An empty ConfigChanges sets nothing, so the block must equal a fresh Original(0xFF) byte for
  // byte.
  ApplyChanges({}, block);
  EXPECT_EQ(block, Original(0xFF));
}

TEST(ConfigChangesTest, EveryFieldGivenIsTheBlockOfThoseParameters) {
  const ModuleParams p{.name = "Pump 7",
                       .mode = 1,
                       .ip = 0xC0A80107,
                       .mask = 0xFFFFFF00,
                       .gateway = 0xC0A80101,
                       .port = 1124,
                       .targetIp = 0xC0A80102,
                       .targetPort = 2000};
  ConfigChanges changes;
  changes.name = p.name;
  changes.mode = p.mode;
  changes.ip = p.ip;
  changes.mask = p.mask;
  changes.gateway = p.gateway;
  // Port and target port are narrowed to the 16 bits ConfigChanges holds; 1124 and 2000 fit
  // unchanged.
  changes.port = static_cast<std::uint16_t>(p.port);
  changes.targetIp = p.targetIp;
  changes.targetPort = static_cast<std::uint16_t>(p.targetPort);
  ParamsBlock block = Original(0xFF);
  ApplyChanges(changes, block);
  // The whole block must equal the encoder's, so ApplyChanges and EncodeParamsBlock must agree on
  // every offset and byte order.
  EXPECT_EQ(block, EncodeParamsBlock(p));
}

}  // namespace
}  // namespace nw
