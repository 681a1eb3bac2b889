#include "packet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "field_bytes.h"

namespace nw {
namespace {

// Text from `from` up to the next NUL, never past the packet's end; returns the NUL's position.
std::size_t ReadText(const ModulePacket& p, std::size_t from, std::string& out) {
  std::size_t end = from;
  while (end < kPacketSize && p.bytes[end] != 0) ++end;
  out.assign(reinterpret_cast<const char*>(p.bytes.data()) + std::min(from, kPacketSize),
             end - std::min(from, end));
  return end;
}

}  // namespace

ModulePacket ModulePacket::FromDatagram(const std::uint8_t* data, std::size_t size) {
  ModulePacket p;
  // An empty datagram may come with no buffer at all; memcpy must not see a null pointer.
  if (size > 0) std::memcpy(p.bytes.data(), data, std::min(size, kPacketSize));
  return p;
}

MacAddress ModulePacket::mac() const {
  MacAddress m;
  std::copy_n(bytes.begin() + offset::kMac, m.size(), m.begin());
  return m;
}

bool ModulePacket::IsZero() const {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

ModulePacket BuildRequest(Command command, const MacAddress& mac, const ModuleParams* params) {
  ModulePacket p;
  std::memcpy(p.bytes.data() + offset::kMagic, PACKET_MAGIC, sizeof(PACKET_MAGIC));
  p.bytes[offset::kCommand] = command;
  if (command == CMD_SET_CONFIG || command == CMD_GET_CONFIG || command == CMD_RESET) {
    std::copy(mac.begin(), mac.end(), p.bytes.begin() + offset::kMac);
  }
  if (command == CMD_SET_CONFIG && params != nullptr) {
    p.bytes[offset::kLength] = kParamsSize;
    EncodeModuleParams(*params, p);
  }
  return p;
}

ModulePacket BuildWriteRequest(const MacAddress& mac, const ParamsBlock& block) {
  ModulePacket p = BuildRequest(CMD_SET_CONFIG, mac);
  p.bytes[offset::kLength] = kParamsSize;
  std::copy(block.begin(), block.end(), p.bytes.begin() + offset::kBody);
  return p;
}

ParamsBlock EncodeParamsBlock(const ModuleParams& params) {
  ModulePacket p;
  EncodeModuleParams(params, p);
  return ParamsBlockOf(p);
}

ParamsBlock ParamsBlockOf(const ModulePacket& p) {
  ParamsBlock block;
  std::copy_n(p.bytes.begin() + offset::kBody, block.size(), block.begin());
  return block;
}

int WorkModeFromByte(std::uint8_t byte) { return byte <= 2 ? byte : 3; }

bool IsWorkModeIndex(int index) { return index >= 0 && index <= 3; }

std::uint8_t WorkModeToByte(int index) {
  return IsWorkModeIndex(index) ? static_cast<std::uint8_t>(index) : kNoWorkMode;
}

void EncodeModuleParams(const ModuleParams& params, ModulePacket& p) {
  std::uint8_t* block = p.bytes.data() + offset::kBody;
  // In table order: a full 21-byte name is followed by the mode byte, not by a NUL.
  ForEachField(params, [block](const FieldSpec& spec, const auto& value) {
    WriteFieldValue(block, spec, value);
  });
}

ModuleParams DecodeModuleParams(const ModulePacket& p) {
  const std::uint8_t* block = p.bytes.data() + offset::kBody;
  ModuleParams m;
  ForEachField(m, [block](const FieldSpec& spec, auto& value) {
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, std::string>) {
      value = ReadFieldText(block, spec);
    } else if (spec.kind == FieldKind::kWorkMode) {
      value = WorkModeFromByte(block[spec.at]);
    } else {
      value = static_cast<Value>(ReadFieldNumber(block, spec));
    }
  });
  return m;
}

SearchAnswer DecodeSearchAnswer(const ModulePacket& p) {
  SearchAnswer a;
  const std::size_t nul = ReadText(p, offset::kBody, a.ip);
  ReadText(p, nul + 1, a.name);
  return a;
}

bool HasMagic(const ModulePacket& p) {
  const auto* text = reinterpret_cast<const char*>(p.bytes.data());
  const std::size_t len = strnlen(text, kPacketSize);
  return len == sizeof(PACKET_MAGIC) - 1 && std::memcmp(text, PACKET_MAGIC, len) == 0;
}

bool IsReply(const ModulePacket& p, std::uint8_t expectedCode) {
  return HasMagic(p) && p.command() == expectedCode;
}

bool SameMac(const ModulePacket& a, const ModulePacket& b) { return a.mac() == b.mac(); }

// Written digit by digit: every row of a search shows one, and a formatted print of six numbers
// costs more than everything else a row needs.
void AppendMacText(std::string& out, const MacAddress& m) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[17];
  for (std::size_t i = 0; i < m.size(); ++i) {
    text[i * 3] = kDigits[m[i] >> 4];
    text[i * 3 + 1] = kDigits[m[i] & 0x0F];
    if (i + 1 < m.size()) text[i * 3 + 2] = ':';
  }
  out.append(text, sizeof text);
}

std::string FormatMacText(const MacAddress& m) {
  std::string text;
  text.reserve(17);  // exactly: a window keeps one for each of up to a hundred thousand rows
  AppendMacText(text, m);
  return text;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

MacAddress ParseMacText(std::string_view text) {
  // Read as from a zero-filled 20-byte buffer: at most 19 characters count, separators unread.
  char buffer[20] = {};
  std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), 19));
  MacAddress m;
  for (std::size_t i = 0; i < m.size(); ++i) {
    m[i] = static_cast<std::uint8_t>(16 * HexDigitValue(buffer[3 * i]) +
                                     HexDigitValue(buffer[3 * i + 1]));
  }
  return m;
}

std::string FormatIpv4(std::uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(a >> 24),
                static_cast<int>((a >> 16) & 0xFF), static_cast<int>((a >> 8) & 0xFF),
                static_cast<int>(a & 0xFF));
  return text;
}

}  // namespace nw
