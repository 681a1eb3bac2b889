/*
 * Simulates one module. The constructor fixes the MAC and encodes the default configuration, or
 * the ip a fault gives, into the wire-form block the module keeps. Answer checks that a request is
 * for this module, builds the reply from Reply's header plus the per-command body, and then lets
 * the faults alter the finished packet. A write replaces the kept block, so later reads and
 * searches show the written values. HostAddressAfter numbers host addresses for both the default
 * IPs and --first-ip.
 */
#include "virtual_module.h"

#include <algorithm>

namespace nw::sim {
namespace {

// The first argument becomes the top octet.
constexpr std::uint32_t Ipv4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// Host numbers 1-254 of each /24: a module never gets a network or broadcast address.
constexpr std::uint32_t kHostsPerSubnet = 254;

// 192.168.1.101 for module 1, counting on through the following host addresses (192.168.1.254
// is module 154, 192.168.2.1 module 155), so thousands of modules have one address each.
std::uint32_t ModuleIp(int number) {
  return HostAddressAfter(Ipv4(192, 168, 1, 101), static_cast<std::uint32_t>(number) - 1);
}

// Only the name and the IP depend on the number; the rest is the same for every module.
ModuleParams DefaultConfig(int number) {
  ModuleParams p;
  p.name = "SIM MODULE " + std::to_string(number);
  p.mode = 0;
  p.ip = ModuleIp(number);
  p.mask = Ipv4(255, 255, 255, 0);
  p.gateway = Ipv4(192, 168, 1, 1);
  p.port = 8000;
  p.targetIp = Ipv4(192, 168, 1, 10);
  p.targetPort = 9000;
  return p;
}

Datagram ToDatagram(const ModulePacket& packet, bool oversized) {
  Datagram d(packet.bytes.begin(), packet.bytes.end());
  // Pads with 0xEE up to kOversizedBytes, 120 bytes past a full packet.
  if (oversized) d.resize(kOversizedBytes, 0xEE);
  return d;
}

}  // namespace

std::uint32_t HostAddressAfter(std::uint32_t first, std::uint32_t steps) {
  // Host addresses numbered without gaps: each /24 contributes its 254 hosts. Past
  // 255.255.255.254 the count starts again at 0.0.0.1.
  const std::uint64_t n = std::uint64_t{first >> 8} * kHostsPerSubnet + (first & 0xFF) - 1 + steps;
  return static_cast<std::uint32_t>(((n / kHostsPerSubnet) << 8) | (1 + n % kHostsPerSubnet));
}

bool IsRequest(const ModulePacket& packet) {
  const std::uint8_t c = packet.command();
  // Request codes run from CMD_SET_CONFIG to CMD_SEARCH; reply codes carry REPLY_BIT and fall
  // outside this range.
  return HasMagic(packet) && c >= CMD_SET_CONFIG && c <= CMD_SEARCH;
}

VirtualModule::VirtualModule(int number, ModuleFaults faults) : faults_(faults) {
  const auto macNumber =
      static_cast<int>(faults_.macOf.value_or(static_cast<std::uint32_t>(number)));
  mac_ = {0x02,
          0x00,
          0x00,
          0x00,
          static_cast<std::uint8_t>((macNumber >> 8) & 0xFF),
          static_cast<std::uint8_t>(macNumber & 0xFF)};
  ModuleParams config = DefaultConfig(number);
  // Set before encoding so the kept block, and every answer built from it, carries this address.
  if (faults_.ip) config.ip = *faults_.ip;
  ModulePacket p;
  EncodeModuleParams(config, p);
  // Keeps only the kParamsSize body bytes, the part that a read answer and a write request carry.
  std::copy_n(p.bytes.begin() + offset::kBody, kParamsSize, block_.begin());
}

ModuleParams VirtualModule::config() const {
  ModulePacket p;
  // Decodes by putting the block back into an otherwise empty packet, so a written block reads
  // back as written.
  std::copy(block_.begin(), block_.end(), p.bytes.begin() + offset::kBody);
  return DecodeModuleParams(p);
}

std::vector<Datagram> VirtualModule::Answer(const ModulePacket& request) {
  if (!IsRequest(request)) return {};
  const std::uint8_t command = request.command();
  if (command != CMD_SEARCH && request.mac() != mac_) return {};
  // Checked before the write branch, so a silent module also keeps no written configuration.
  if (faults_.silent) return {};  // hears nothing, keeps nothing
  ModulePacket reply;
  switch (command) {
    case CMD_SEARCH:
      reply = AnswerSearch();
      break;
    case CMD_GET_CONFIG:
      reply = AnswerRead();
      break;
    case CMD_SET_CONFIG:
      reply = AnswerWrite(request);
      break;
    default:
      // Reset gets the header alone, with no body.
      reply = Reply(CMD_RESET | REPLY_BIT);
      break;
  }
  // Only the command byte changes; the body stays the one for the real request.
  if (faults_.otherCode) reply.bytes[offset::kCommand] = OtherCode(command);
  std::vector<Datagram> out{ToDatagram(reply, faults_.oversized)};
  if (faults_.duplicate) out.push_back(out.front());
  return out;
}

ModulePacket VirtualModule::Reply(std::uint8_t command) const {
  ModulePacket p;
  std::copy_n(PACKET_MAGIC, sizeof PACKET_MAGIC, p.bytes.begin());
  p.bytes[offset::kCommand] = command;
  std::copy(mac_.begin(), mac_.end(), p.bytes.begin() + offset::kMac);
  return p;
}

ModulePacket VirtualModule::AnswerSearch() const {
  ModulePacket p = Reply(CMD_SEARCH | REPLY_BIT);
  const ModuleParams c = config();
  const std::string ip = FormatIpv4(c.ip);
  auto at = std::copy(ip.begin(), ip.end(), p.bytes.begin() + offset::kBody);
  *at++ = 0;
  std::copy(c.name.begin(), c.name.end(), at);  // the NUL after it is already there
  return p;
}

ModulePacket VirtualModule::AnswerRead() const {
  ModulePacket p = Reply(CMD_GET_CONFIG | REPLY_BIT);
  p.bytes[offset::kLength] = faults_.lengthByte.value_or(kParamsSize);
  std::copy(block_.begin(), block_.end(), p.bytes.begin() + offset::kBody);
  return p;
}

ModulePacket VirtualModule::AnswerWrite(const ModulePacket& request) {
  // The block is stored before the echo is built, so bad-echo alters only the echo, not the kept
  // configuration.
  std::copy_n(request.bytes.begin() + offset::kBody, kParamsSize, block_.begin());
  ModulePacket p = Reply(CMD_SET_CONFIG | REPLY_BIT);
  p.bytes[offset::kLength] = kParamsSize;
  std::copy(block_.begin(), block_.end(), p.bytes.begin() + offset::kBody);
  // The altered echo: the last byte of the block (high byte of the target port) differs.
  if (faults_.badEcho) p.bytes[offset::kBody + kParamsSize - 1] ^= 0x5A;
  return p;
}

std::uint8_t VirtualModule::OtherCode(std::uint8_t requestCommand) const {
  // A nonzero code given in the switch is used as it is; 0 picks the other request's reply, e.g. a
  // search is answered with the read reply code.
  if (*faults_.otherCode != 0) return *faults_.otherCode;
  // A valid reply code, but the one of another request.
  return requestCommand == CMD_SEARCH ? (CMD_GET_CONFIG | REPLY_BIT) : (CMD_SEARCH | REPLY_BIT);
}

}  // namespace nw::sim
