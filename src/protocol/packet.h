// The 280-byte module datagram and its 42-byte parameter block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "field_bytes.h"
#include "module_fields.h"

namespace nw {

inline constexpr std::size_t kPacketSize = 280;
inline constexpr char PACKET_MAGIC[] = "ORVNET_MODULE";
inline constexpr std::uint8_t REPLY_BIT = 0x80;

enum Command : std::uint8_t {
  CMD_SET_CONFIG = 1,
  CMD_GET_CONFIG = 2,
  CMD_RESET = 3,
  CMD_SEARCH = 4,
};

// Byte offsets within a packet.
namespace offset {
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kCommand = 16;
inline constexpr std::size_t kMac = 17;
inline constexpr std::size_t kLength = 23;
inline constexpr std::size_t kBody = 24;
// The parameter block's fields, where the field table puts them.
inline constexpr std::size_t kName = kBody + SpecOf(ModuleField::kName).at;
inline constexpr std::size_t kWorkMode = kBody + SpecOf(ModuleField::kMode).at;
inline constexpr std::size_t kModuleIp = kBody + SpecOf(ModuleField::kIp).at;
inline constexpr std::size_t kSubnetMask = kBody + SpecOf(ModuleField::kMask).at;
inline constexpr std::size_t kGateway = kBody + SpecOf(ModuleField::kGateway).at;
inline constexpr std::size_t kModulePort = kBody + SpecOf(ModuleField::kPort).at;
inline constexpr std::size_t kTargetIp = kBody + SpecOf(ModuleField::kTargetIp).at;
inline constexpr std::size_t kTargetPort = kBody + SpecOf(ModuleField::kTargetPort).at;
}  // namespace offset

inline constexpr std::size_t kMagicFieldSize = 16;
inline constexpr std::size_t kParamsSize = kBlockSize;
static_assert(offset::kBody + kParamsSize <= kPacketSize);
inline constexpr std::size_t kNameSize = SpecOf(ModuleField::kName).size;
inline constexpr std::uint8_t kNoWorkMode = 0xFF;

using MacAddress = std::array<std::uint8_t, 6>;
// The 42 bytes of a parameter block exactly as they travel.
using ParamsBlock = std::array<std::uint8_t, kParamsSize>;

struct ModulePacket {
  std::array<std::uint8_t, kPacketSize> bytes{};

  // A received datagram: shorter ones read as if padded with zeros, longer ones are cut at 280.
  static ModulePacket FromDatagram(const std::uint8_t* data, std::size_t size);

  std::uint8_t command() const { return bytes[offset::kCommand]; }
  std::uint8_t length() const { return bytes[offset::kLength]; }
  MacAddress mac() const;
  void Clear() { bytes.fill(0); }
  bool IsZero() const;
  bool operator==(const ModulePacket&) const = default;
};

// The work-mode rule. A mode byte read from a module shows as 0, 1 or 2 as it is and as 3
// ("UDP_Client") otherwise; a form index 0-3 is sent as it is and anything else (no selection) as
// 0xFF.
int WorkModeFromByte(std::uint8_t byte);
std::uint8_t WorkModeToByte(int index);
bool IsWorkModeIndex(int index);
// The index a module reads back once a form index was sent: 0-3 as it is, anything else as 3.
inline int WorkModeReadBack(int index) { return WorkModeFromByte(WorkModeToByte(index)); }

inline constexpr const char* kWorkModeNames[4] = {"TCP_Server", "TCP_Client", "UDP_Server",
                                                  "UDP_Client"};

// One field's value into a parameter block, by the field's kind: the name's bytes NUL-padded,
// the work mode's index as its byte, an address or a port in its byte order.
template <typename Value>
void WriteFieldValue(std::uint8_t* block, const FieldSpec& spec, const Value& value) {
  if constexpr (std::is_same_v<Value, std::string>) {
    WriteFieldText(block, spec, value);
  } else if (spec.kind == FieldKind::kWorkMode) {
    block[spec.at] = WorkModeToByte(static_cast<int>(value));
  } else {
    WriteFieldNumber(block, spec, static_cast<std::uint32_t>(value));
  }
}

struct SearchAnswer {
  std::string ip;    // bytes as received
  std::string name;  // module-name bytes as received
};

// Builds a request on an all-zero packet. The MAC is written for the addressed commands, the
// parameter block only for CMD_SET_CONFIG.
ModulePacket BuildRequest(Command command, const MacAddress& mac = {},
                          const ModuleParams* params = nullptr);

// A write request carrying these exact block bytes.
ModulePacket BuildWriteRequest(const MacAddress& mac, const ParamsBlock& block);

void EncodeModuleParams(const ModuleParams& params, ModulePacket& packet);
ParamsBlock EncodeParamsBlock(const ModuleParams& params);
ParamsBlock ParamsBlockOf(const ModulePacket& packet);
ModuleParams DecodeModuleParams(const ModulePacket& packet);
SearchAnswer DecodeSearchAnswer(const ModulePacket& packet);

// The text before the first NUL equals the magic exactly.
bool HasMagic(const ModulePacket& packet);
// Magic and the expected reply code.
bool IsReply(const ModulePacket& packet, std::uint8_t expectedCode);
// Bytes 17-22 of both packets agree.
bool SameMac(const ModulePacket& a, const ModulePacket& b);

// "0A:1B:2C:3D:4E:5F"
std::string FormatMacText(const MacAddress& mac);
void AppendMacText(std::string& out, const MacAddress& mac);
MacAddress ParseMacText(std::string_view text);
int HexDigitValue(char c);

// "%d.%d.%d.%d" of an address held first octet in the top byte.
std::string FormatIpv4(std::uint32_t address);

}  // namespace nw
