// Text handling around the INI parser: what it would otherwise drop or misread.
#pragma once

#include <string>
#include <string_view>

namespace nw {

// The C locale's white space.
bool IsBlank(char c);

// A NUL byte ends the parser's text, so it reads as a line break instead.
std::string NulsAsLineBreaks(std::string_view text);

// A value written on one line: the text up to the first line break or NUL.
std::string SingleLine(std::string_view text);

// A file split around its entries. The parser keeps comments only in front of an entry, so
// comment lines after the last entry (or a file of comments only) are carried around it.
struct IniLayout {
  std::string leading;   // a file without entries, kept whole
  std::string body;      // everything up to the end of the last entry line
  std::string trailing;  // comment and blank lines after it
};
IniLayout SplitIniLayout(std::string_view text);

// Lines the parser would drop (no '=', an empty name, an unclosed section header) travel
// through it as marked comments, and come back as they were.
std::string ProtectStrayLines(std::string_view text);
std::string RestoreStrayLines(std::string_view text);

// The text after a leading UTF-8 byte-order mark, if it has one.
std::string_view WithoutBom(std::string_view text);

bool UsesCrLf(std::string_view text);
// Every bare "\n" as "\r\n".
std::string WithCrLf(std::string_view text);

}  // namespace nw
