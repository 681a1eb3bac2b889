#include "json_text.h"

#include <cstdio>

namespace nw {

std::string JsonQuoted(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char text[8];
          std::snprintf(text, sizeof text, "\\u%04x", c);
          out += text;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace nw
