// The lines of an INI text, one rule for the settings reader and the settings writer: the writer
// changes only the lines the reader takes the form from, and keeps every other byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace nw {

enum class IniLineKind {
  kOther,    // blank, a comment (';' or '#'), or a line without meaning (no '=', no ']')
  kSection,  // "[name]", anything after the ']' ignored
  kEntry,    // "key=value"
};

// One line of the text. Lines end at "\r\n", "\r", "\n" or a NUL byte.
struct IniLine {
  std::size_t begin = 0;  // first byte of the line
  std::size_t end = 0;    // end of its content, where its line break starts
  std::size_t next = 0;   // first byte of the following line
  IniLineKind kind = IniLineKind::kOther;
  std::string_view name;   // section name or key, without the blanks around it
  std::string_view value;  // an entry's value, without the blanks around it and one pair of '"'
};

std::vector<IniLine> ScanIniLines(std::string_view text);

// The lines after a section header, up to the next header: [first, last).
struct IniSection {
  std::size_t header = 0;
  std::size_t first = 0;
  std::size_t last = 0;
};

// The first section called `name`, ignoring ASCII case. A later section of the same name is
// another section: the platform's profile functions read and write only the first.
std::optional<IniSection> FindFirstSection(const std::vector<IniLine>& lines,
                                           std::string_view name);

// The index of the first entry called `key` (ASCII case ignored) in the section.
std::optional<std::size_t> FindEntry(const std::vector<IniLine>& lines, const IniSection& section,
                                     std::string_view key);

// Names compared as the profile functions compare them: ASCII letters in either case.
bool SameIniName(std::string_view a, std::string_view b);

}  // namespace nw
