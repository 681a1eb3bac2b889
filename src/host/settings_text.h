// Small text rules of the settings file: values as one line, byte-order marks, line ends.
#pragma once

#include <string>
#include <string_view>

namespace nw {

// The C locale's white space.
bool IsBlank(char c);

// A value written on one line: the text up to the first line break or NUL.
std::string SingleLine(std::string_view text);

// The value as an entry line carries it so that it reads back unchanged: in double quotes when
// the reader would otherwise take blanks at either end, or a pair of quotes around it, away.
std::string EntryValueText(std::string_view value);

// The text after its leading UTF-8 byte-order marks, if it has any.
std::string_view WithoutBom(std::string_view text);

bool UsesCrLf(std::string_view text);

// True when the text is empty or its last line already has its line break.
bool EndsWithLineBreak(std::string_view text);

}  // namespace nw
