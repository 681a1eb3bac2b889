/*
 * Plain-value helpers for requests and answers: percent-decoding, splitting a query or form body
 * into a map, picking one cookie out of a Cookie header, and building JSON answers. ParseQuery
 * splits first and then decodes each key and value with PercentDecode, and OutcomeResponse builds
 * its answer through JsonResponse.
 */
#include "http_types.h"

namespace nw::web {
namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character, which
// PercentDecode takes as "not an escape".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(const std::string& text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plusIsSpace) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // Two hex digits must follow the '%', or the '%' is copied as is. Example: "%20" gives
      // 2*16+0 = 32, a space, and i skips both digits, while a "%2" at the end stays "%2".
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::map<std::string, std::string> ParseQuery(const std::string& query) {
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  // The <= lets an empty part after a trailing '&' be visited and skipped, so an empty query gives
  // an empty map.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    if (!part.empty()) {
      // Only the first '=' splits, so "a=b=c" gives a = "b=c". Splitting comes before decoding, so
      // an encoded "%26" or "%3D" stays inside its key or value.
      const std::size_t eq = part.find('=');
      if (eq == std::string::npos) {
        values[PercentDecode(part)] = "";
      } else {
        values[PercentDecode(part.substr(0, eq))] = PercentDecode(part.substr(eq + 1));
      }
    }
    start = end + 1;
  }
  return values;
}

std::string CookieValue(const std::string& header, const std::string& name) {
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    std::size_t b = start;
    while (b < end && header[b] == ' ') ++b;
    const std::size_t eq = header.find('=', b);
    // The length check stops a prefix match: for name "id", "idx=1" is skipped. Only leading
    // spaces are skipped, the value runs up to the ';' as is, and the first match wins, so "a=1;
    // sid=xyz" with name "sid" gives "xyz".
    if (eq != std::string::npos && eq < end && header.compare(b, eq - b, name) == 0 &&
        eq - b == name.size()) {
      return header.substr(eq + 1, end - eq - 1);
    }
    start = end + 1;
  }
  return "";
}

Response JsonResponse(int status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Response OutcomeResponse(int status, const std::string& code, const std::string& extra) {
  // code goes between the quotes without escaping, and extra is pasted after a comma, so both must
  // already be valid JSON text.
  std::string body = "{\"outcome\":\"" + code + "\"";
  if (!extra.empty()) body += "," + extra;
  body += "}";
  return JsonResponse(status, std::move(body));
}

}  // namespace nw::web
