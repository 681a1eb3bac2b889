/*
 * Reads command-line text into module values and writes some of them back. Each reader returns
 * nothing for any text it refuses. ParseFieldNumber picks a reader by field kind,
 * FieldNumberExpected gives the matching sentence for a refusal, and FieldNumberText writes a
 * value back as plans and documents show it. ModuleNameProblem explains a name
 * ParseModuleNameArgument refused by repeating its checks in order. No function keeps state
 * between calls.
 */
#include "value_text.h"

#include <cctype>

#include "operations/ipv4_subnet.h"
#include "protocol/codepage.h"
#include "protocol/decimal.h"
#include "protocol/utf8.h"

namespace nw {
namespace {

// One to maxDigits decimal digits as a number; nothing otherwise.
std::optional<std::uint32_t> Decimal(std::string_view text, std::size_t maxDigits) {
  // The length is checked before any conversion, so a text longer than maxDigits fails here
  // whatever ReadUnsignedDecimal would make of it.
  if (text.size() > maxDigits) return std::nullopt;
  return ReadUnsignedDecimal(text, DecimalRule::kArgument);
}

// Compares ASCII letters without regard to case; the cast to unsigned char keeps tolower defined
// for bytes above 0x7F.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<MacAddress> ParseMacArgument(std::string_view text) {
  constexpr std::size_t kLength = 17;
  // The layout is fixed at 17 characters, as in "aa:bb:cc:dd:ee:ff": byte i sits at offsets 3i and
  // 3i+1, and a separator follows at 3i+2 for the first five bytes.
  if (text.size() != kLength) return std::nullopt;
  // The third character fixes the separator for the whole text, so "aa:bb-cc-dd-ee-ff" is refused
  // at the second separator.
  const char separator = text[2];
  if (separator != ':' && separator != '-') return std::nullopt;
  MacAddress mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const char high = text[3 * i];
    const char low = text[3 * i + 1];
    if (!std::isxdigit(static_cast<unsigned char>(high)) ||
        !std::isxdigit(static_cast<unsigned char>(low))) {
      return std::nullopt;
    }
    if (i < mac.size() - 1 && text[3 * i + 2] != separator) return std::nullopt;
    // For example, "A" and "f" give 10*16+15 = 175, which is 0xAF.
    mac[i] = static_cast<std::uint8_t>(HexDigitValue(high) * 16 + HexDigitValue(low));
  }
  return mac;
}

std::optional<std::uint32_t> ParseIpv4Argument(std::string_view text) {
  return ParseDottedIpv4(text);
}

std::string UnusableAddressText(bool gateway, std::uint32_t address) {
  // Gateways and module IPs are judged by different range rules; kNone falls through to the empty
  // string, which means the address is usable.
  switch (gateway ? GatewayRange(address) : ModuleIpRange(address)) {
    case UnusableRange::kThisNetwork:
      return "0.x.x.x is no host address (a gateway of 0.0.0.0 means none)";
    case UnusableRange::kLoopback:
      return "127.x.x.x is a host's own loopback address";
    case UnusableRange::kMulticast:
      return "224.0.0.0 and above are multicast, reserved or broadcast, no host address";
    case UnusableRange::kNone:
      break;
  }
  return "";
}

std::optional<std::uint16_t> ParsePortArgument(std::string_view text) {
  const auto v = Decimal(text, 5);
  // Five digits still allow up to 99999, so "70000" passes Decimal and is refused here by the
  // 0xFFFF bound.
  if (!v || *v > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

std::optional<std::uint16_t> ParseCommPortArgument(std::string_view text) {
  const auto port = ParsePortArgument(text);
  // Zero is refused on top of ParsePortArgument's range.
  if (!port || *port == 0) return std::nullopt;
  return port;
}

std::optional<std::uint32_t> ParseNumberArgument(std::string_view text, std::uint32_t low,
                                                 std::uint32_t high) {
  // Unlike Decimal, this imposes no digit count; only the inclusive range [low, high] bounds the
  // value.
  const auto v = ReadUnsignedDecimal(text, DecimalRule::kArgument);
  if (!v || *v < low || *v > high) return std::nullopt;
  return v;
}

std::optional<CodePage> ParseCodePageArgument(std::string_view text) {
  const auto number = ParseNumberArgument(text, 1, 65535);
  if (!number) return std::nullopt;
  const std::optional<CodePage> page = CodePageFromNumber(*number);
  // A number that CodePageFromNumber knows but CodePageConverts rejects is refused as well.
  if (!page || !CodePageConverts(*page)) return std::nullopt;
  return page;
}

std::optional<int> ParseWorkModeArgument(std::string_view text) {
  // Names are tried first, case-insensitively; then a single digit 0-3 is taken as the index, so
  // "03" and "4" are refused.
  for (int i = 0; i < 4; ++i) {
    if (EqualNoCase(text, kWorkModeNames[i])) return i;
  }
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '3') return text[0] - '0';
  return std::nullopt;
}

std::optional<std::string> ParseModuleNameArgument(std::string_view utf8, CodePage page) {
  auto bytes = Utf8ToModuleBytes(utf8, page);
  // The limit counts bytes after conversion to the module code page, not UTF-8 bytes or
  // characters.
  if (!bytes || bytes->size() > kNameSize) return std::nullopt;
  if (bytes->find('\0') != std::string::npos) return std::nullopt;  // would end the name early
  return bytes;
}

std::string FormatBlockHex(const ParamsBlock& block) {
  // Digits are lower case, two per byte with the high nibble first, so byte 0xA7 becomes "a7".
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(block.size() * 2);
  for (std::uint8_t b : block) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::optional<ParamsBlock> ParseBlockHex(std::string_view text) {
  ParamsBlock block{};
  // Exactly two digits per block byte; any other length, empty included, is refused.
  if (text.size() != block.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const char high = text[2 * i];
    const char low = text[2 * i + 1];
    if (!std::isxdigit(static_cast<unsigned char>(high)) ||
        !std::isxdigit(static_cast<unsigned char>(low))) {
      return std::nullopt;
    }
    block[i] = static_cast<std::uint8_t>(HexDigitValue(high) * 16 + HexDigitValue(low));
  }
  return block;
}

// This is meant for a name already refused. When the first three checks pass, the NUL is the only
// refusal left, so that sentence is returned without searching for it.
std::string ModuleNameProblem(std::string_view utf8, CodePage page) {
  if (!IsUtf8(utf8)) return "is not UTF-8 text";
  const auto bytes = Utf8ToModuleBytes(utf8, page);
  if (!bytes) {
    return std::string("has a character the module code page (") + CodePageName(page) +
           ") cannot hold";
  }
  if (bytes->size() > kNameSize) {
    return "is " + std::to_string(bytes->size()) + " bytes in the module code page (" +
           CodePageName(page) + "); a module keeps at most 21";
  }
  return "holds a NUL character";
}

std::optional<std::uint32_t> ParseFieldNumber(FieldKind kind, std::string_view text) {
  switch (kind) {
    case FieldKind::kWorkMode:
      // A work mode is returned as its index 0-3.
      if (const auto mode = ParseWorkModeArgument(text)) return static_cast<std::uint32_t>(*mode);
      return std::nullopt;
    case FieldKind::kIpv4:
      return ParseIpv4Argument(text);
    case FieldKind::kPort:
      return ParsePortArgument(text);
    // Text fields carry no number, so they give nothing here, just like unreadable text.
    case FieldKind::kText:
      break;
  }
  return std::nullopt;
}

const char* FieldNumberExpected(FieldKind kind) {
  switch (kind) {
    case FieldKind::kWorkMode:
      return "not a work mode (TCP_Server, TCP_Client, UDP_Server, UDP_Client or 0-3)";
    case FieldKind::kIpv4:
      return "not an IPv4 address (four numbers 0-255 joined by dots, without leading zeros)";
    case FieldKind::kPort:
      return "not a port (a number 0-65535)";
    case FieldKind::kText:
      break;
  }
  return "";
}

std::string FieldNumberText(FieldKind kind, std::uint32_t value) {
  switch (kind) {
    case FieldKind::kWorkMode:
      // The value passes through WorkModeReadBack before it is named, so a value that is not an
      // index is named as the module would read it back.
      return kWorkModeNames[WorkModeReadBack(static_cast<int>(value))];
    case FieldKind::kIpv4:
      return FormatIpv4(value);
    case FieldKind::kPort:
      // Only the low 16 bits are written: 65616 is written as "80".
      return std::to_string(value & 0xFFFF);
    case FieldKind::kText:
      break;
  }
  return "";
}

}  // namespace nw
