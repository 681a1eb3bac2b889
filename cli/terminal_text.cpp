/*
 * Escapes control characters in UTF-8 text byte by byte, before the text reaches a terminal.
 */
#include "terminal_text.h"

#include <cstdio>

namespace nw::cli {
namespace {

std::string Hex2(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

}  // namespace

std::string VisibleText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
    if (c < 0x20 || c == 0x7F) {
      // Hex2 keeps one byte in two hex digits: 0x1B gives "\x1b".
      out += "\\x" + Hex2(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // C1 controls, U+0080-U+009F
      out += "\\u00" + Hex2(next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace nw::cli
