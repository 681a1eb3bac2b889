#include "settings_text.h"

#include <algorithm>

namespace nw {
namespace {

// A line that is neither blank nor a comment.
bool IsEntryLine(std::string_view line) {
  const auto first = std::find_if_not(line.begin(), line.end(), IsBlank);
  return first != line.end() && *first != ';' && *first != '#';
}

constexpr std::string_view kStrayMarker = ";\x01stray\x01";

// A line the parser would skip without a trace.
bool IsStrayLine(std::string_view line) {
  const auto begin = std::find_if_not(line.begin(), line.end(), IsBlank);
  if (begin == line.end() || *begin == ';' || *begin == '#') return false;
  const std::string_view rest(&*begin, static_cast<std::size_t>(line.end() - begin));
  if (rest.front() == '[') return rest.find(']') == std::string_view::npos;
  const std::size_t equals = rest.find('=');
  return equals == std::string_view::npos || equals == 0;
}

std::string EndedLine(std::string_view text) {
  std::string s(text);
  if (!s.empty() && s.back() != '\n') s += '\n';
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
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    if (IsEntryLine(text.substr(start, end - start))) bodyEnd = end;
    start = end;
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
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::string_view line = text.substr(start, end - start);
    if (IsStrayLine(line)) out += kStrayMarker;
    out += line;
    start = end;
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
