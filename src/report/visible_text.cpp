#include "visible_text.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "protocol/packet.h"
#include "protocol/utf8.h"

namespace nw {
namespace {

std::string Hex2(unsigned value) {
  char text[3];
  // Masking to one byte keeps the output at two digits, which fits the three-byte buffer.
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

// Two hex digits at `at`, as a number.
std::optional<unsigned> HexPair(std::string_view s, std::size_t at) {
  // An escape cut short at the end of the text gives nothing.
  if (at + 2 > s.size()) return std::nullopt;
  const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (!isHex(s[at]) || !isHex(s[at + 1])) return std::nullopt;
  return static_cast<unsigned>(HexDigitValue(s[at]) * 16 + HexDigitValue(s[at + 1]));
}

bool IsC0OrDel(unsigned c) { return c < 0x20 || c == 0x7F; }
bool IsC1(unsigned c) { return c >= 0x80 && c <= 0x9F; }

}  // namespace

std::string VisibleText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8CharacterAt(utf8, i);
    const auto c = static_cast<unsigned char>(utf8[i]);
    // C1 controls are encoded as 0xC2 followed by 0x80-0x9F, so the second byte is read only for
    // two-byte characters.
    const auto next = n == 2 ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
    // Utf8CharacterAt returns 0 for a byte that starts no valid character; each such byte is
    // escaped on its own and the walk advances by one byte.
    if (n == 0 || (n == 1 && IsC0OrDel(c))) {  // a control, or a byte that is not UTF-8
      out += "\\x" + Hex2(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == 0xC2 && IsC1(next)) {  // C1 controls, U+0080-U+009F
      out += "\\u00" + Hex2(next);
    } else {
      out.append(utf8.substr(i, n));
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

std::string ReadVisibleText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    const std::string_view rest = s.substr(i + 1);
    const auto hex = HexPair(s, i + 2);
    const auto c1 = HexPair(s, i + 4);
    if (!rest.empty() && rest[0] == '\\') {
      out += '\\';
      i += 1;
    } else if (rest.size() >= 3 && rest[0] == 'x' && hex && (IsC0OrDel(*hex) || *hex >= 0x80)) {
      out += static_cast<char>(*hex);
      i += 3;
    } else if (rest.size() >= 5 && rest.substr(0, 3) == "u00" && c1 && IsC1(*c1)) {
      out += '\xC2';
      out += static_cast<char>(*c1);
      i += 5;
    } else {
      // A backslash that starts no escape is kept, and the characters after it are copied
      // literally in the next steps.
      out += '\\';
    }
  }
  return out;
}

}  // namespace nw
