/*
 * Writes a JSON string literal by copying each run of bytes that needs no escape in one append,
 * escaping only quotes, backslashes and controls below 0x20; bytes from 0x80 up pass through as
 * UTF-8.
 */
#include "json_text.h"

#include <cstdio>

namespace nw {
namespace {

bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void AppendEscaped(std::string& out, unsigned char c) {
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
    default: {
      char text[8];
      std::snprintf(text, sizeof text, "\\u%04x", c);
      out += text;
    }
  }
}

}  // namespace

void AppendJsonQuoted(std::string& out, std::string_view utf8) {
  out += '"';
  std::size_t plain = 0;  // start of the run of characters copied as they are
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (!NeedsEscape(c)) continue;
    out.append(utf8, plain, i - plain);
    AppendEscaped(out, c);
    plain = i + 1;
  }
  out.append(utf8, plain, utf8.size() - plain);
  out += '"';
}

std::string JsonQuoted(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonQuoted(out, utf8);
  return out;
}

}  // namespace nw
