/*
 * Splits INI text into lines with byte offsets, marking each one as a section header, an entry or
 * other. Names and values are views into the caller's text, so they are valid only while that text
 * lives. ScanIniLines runs first; FindFirstSection and FindEntry then search its result by index,
 * ignoring ASCII case.
 */
#include "ini_lines.h"

#include <algorithm>

namespace nw {
namespace {

// A NUL byte ends a line just as a line break does.
bool IsLineBreak(char c) { return c == '\n' || c == '\r' || c == '\0'; }
bool IsLineBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsLineBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsLineBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the line starting at `begin` ends, and where the next one starts.
void FindLineEnd(std::string_view text, IniLine& line) {
  std::size_t end = line.begin;
  while (end < text.size() && !IsLineBreak(text[end])) ++end;
  line.end = end;
  if (end == text.size()) {
    line.next = end;
  } else {
    // "\r\n" counts as one break; a lone "\r" or "\n" is one byte. In "a\r\nb", the first line is
    // [0,1) and the next line starts at 3.
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    line.next = end + (crlf ? 2 : 1);
  }
}

void ReadSection(std::string_view content, IniLine& line) {
  const std::size_t close = content.find(']');
  if (close == std::string_view::npos) return;  // an unclosed header means nothing
  line.kind = IniLineKind::kSection;
  // The name is cut at the first ']' and trimmed, so "[ Internet ]x" gives "Internet".
  line.name = TrimBlanks(content.substr(1, close - 1));
}

void ReadEntry(std::string_view content, IniLine& line) {
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos || equals == 0) return;  // no value, or no key
  line.kind = IniLineKind::kEntry;
  line.name = TrimBlanks(content.substr(0, equals));
  std::string_view value = TrimBlanks(content.substr(equals + 1));
  // Only one enclosing pair of quotes is removed, so a value of ""x"" keeps "x" with its quotes. A
  // lone quote stays as it is.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  line.value = value;
}

void ReadContent(std::string_view text, IniLine& line) {
  std::string_view content = text.substr(line.begin, line.end - line.begin);
  while (!content.empty() && IsLineBlank(content.front())) content.remove_prefix(1);
  // Leading blanks are skipped before the comment check, so "  ; x" is a comment. An empty line
  // stays kOther.
  if (content.empty() || content.front() == ';' || content.front() == '#') return;
  if (content.front() == '[') {
    ReadSection(content, line);
  } else {
    ReadEntry(content, line);
  }
}

}  // namespace

std::vector<IniLine> ScanIniLines(std::string_view text) {
  std::vector<IniLine> lines;
  // Text that ends in a line break gets no trailing empty line, and empty text gives no lines.
  for (std::size_t begin = 0; begin < text.size();) {
    IniLine line;
    line.begin = begin;
    FindLineEnd(text, line);
    ReadContent(text, line);
    begin = line.next;
    lines.push_back(line);
  }
  return lines;
}

bool SameIniName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

std::optional<IniSection> FindFirstSection(const std::vector<IniLine>& lines,
                                           std::string_view name) {
  const auto isHeader = [](const IniLine& l) { return l.kind == IniLineKind::kSection; };
  const auto header = std::find_if(lines.begin(), lines.end(), [&](const IniLine& l) {
    return isHeader(l) && SameIniName(l.name, name);
  });
  if (header == lines.end()) return std::nullopt;
  // The section ends at the next header or at lines.size(). A header followed directly by another
  // header gives first == last.
  const auto end = std::find_if(header + 1, lines.end(), isHeader);
  IniSection section;
  section.header = static_cast<std::size_t>(header - lines.begin());
  section.first = section.header + 1;
  section.last = static_cast<std::size_t>(end - lines.begin());
  return section;
}

std::optional<std::size_t> FindEntry(const std::vector<IniLine>& lines, const IniSection& section,
                                     std::string_view key) {
  // Only the first matching key counts; later keys of the same name are ignored.
  for (std::size_t i = section.first; i < section.last; ++i) {
    if (lines[i].kind == IniLineKind::kEntry && SameIniName(lines[i].name, key)) return i;
  }
  return std::nullopt;
}

}  // namespace nw
