/*
 * Small helpers for settings text: blank tests, cutting a value to one line, quoting values,
 * skipping byte-order marks and checking line breaks.
 */
#include "settings_text.h"

namespace nw {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsLineBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string SingleLine(std::string_view text) {
  // The three-character view includes NUL, which a plain string literal would end at.
  return std::string(text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3))));
}

std::string EntryValueText(std::string_view value) {
  const bool blankEnds =
      !value.empty() && (IsLineBlank(value.front()) || IsLineBlank(value.back()));
  // A value such as "a" with its own quotes becomes ""a"", so the reader's removal of one pair
  // leaves it as it was.
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  if (!blankEnds && !quoted) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

std::string_view WithoutBom(std::string_view text) {
  // Every leading mark: one left behind would be read as part of the first line.
  while (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  return text;
}

bool UsesCrLf(std::string_view text) { return text.find("\r\n") != std::string_view::npos; }

bool EndsWithLineBreak(std::string_view text) {
  // A trailing NUL also counts as a line end.
  return text.empty() || text.back() == '\n' || text.back() == '\r' || text.back() == '\0';
}

}  // namespace nw
