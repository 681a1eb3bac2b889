#include "settings_text.h"

#include <algorithm>

namespace nw {
namespace {

constexpr std::string_view kStrayMarker = ";\x01stray\x01";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// White space inside a line, as the parser sees it.
bool IsLineSpace(char c) { return c == ' ' || c == '\t'; }

// The line from `start` with its break ("\n", "\r\n" or a lone "\r", as the parser reads them).
std::string_view LineAt(std::string_view text, std::size_t start) {
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) return text.substr(start);
  end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
  return text.substr(start, end - start);
}

// The line without its break and leading white space.
std::string_view Content(std::string_view line) {
  const std::size_t end = line.find_first_of("\r\n");
  line = line.substr(0, end);
  const auto first = std::find_if_not(line.begin(), line.end(), IsLineSpace);
  return line.substr(static_cast<std::size_t>(first - line.begin()));
}

// A line that is neither blank nor a comment.
bool IsEntryLine(std::string_view line) {
  const std::string_view c = Content(line);
  return !c.empty() && c.front() != ';' && c.front() != '#';
}

// A line the parser would skip without a trace, or one that already starts with the marker.
bool IsStrayLine(std::string_view line) {
  const std::string_view c = Content(line);
  if (c.substr(0, kStrayMarker.size()) == kStrayMarker) return true;
  if (c.empty() || c.front() == ';' || c.front() == '#') return false;
  if (c.front() == '[') return c.find(']') == std::string_view::npos;
  const std::size_t equals = c.find('=');
  return equals == std::string_view::npos || equals == 0;
}

std::string EndedLine(std::string_view text) {
  std::string s(text);
  if (!s.empty() && s.back() != '\n' && s.back() != '\r') s += '\n';
  return s;
}

}  // namespace

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string NulsAsLineBreaks(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), '\0', '\n');
  return s;
}

std::string SingleLine(std::string_view text) {
  return std::string(text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3))));
}

IniLayout SplitIniLayout(std::string_view text) {
  std::size_t bodyEnd = 0;  // just past the last entry line and its line break
  for (std::size_t start = 0; start < text.size();) {
    const std::string_view line = LineAt(text, start);
    start += line.size();
    if (IsEntryLine(line)) bodyEnd = start;
  }
  IniLayout layout;
  if (bodyEnd == 0) {
    layout.leading = EndedLine(text);
  } else {
    layout.body = std::string(text.substr(0, bodyEnd));
    layout.trailing = EndedLine(text.substr(bodyEnd));
  }
  return layout;
}

std::string ProtectStrayLines(std::string_view text) {
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    const std::string_view line = LineAt(text, start);
    start += line.size();
    if (IsStrayLine(line)) out += kStrayMarker;
    out += line;
  }
  return out;
}

std::string RestoreStrayLines(std::string_view text) {
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line = text.substr(start, end - start);
    if (line.substr(0, kStrayMarker.size()) == kStrayMarker)
      line.remove_prefix(kStrayMarker.size());
    out += line;
    start = end;
  }
  return out;
}

std::string_view WithoutBom(std::string_view text) {
  // Every leading mark: one left behind would reach the parser, which takes it as its own.
  while (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  return text;
}

bool UsesCrLf(std::string_view text) { return text.find("\r\n") != std::string_view::npos; }

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace nw
