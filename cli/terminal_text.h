// Text from the network or the host shown on a terminal: every control character (C0, DEL, C1)
// visibly escaped, so a module name can neither steer the terminal nor split a line or a field.
#pragma once

#include <string>
#include <string_view>

namespace nw::cli {

// "\x1b" for C0 and DEL, "\u0085" for C1, "\\" for a backslash; everything else as it is.
std::string VisibleText(std::string_view utf8);

}  // namespace nw::cli
