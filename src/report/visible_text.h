// Text from the network or the host shown where a control character would do harm (a terminal,
// a CSV cell): every control character (C0, DEL, C1) visibly escaped, so a module name can
// neither steer the terminal nor split a line or a field. The escapes read back exactly.
#pragma once

#include <string>
#include <string_view>

namespace nw {

// "\x1b" for C0 and DEL, "\u0085" for C1, "\\" for a backslash, "\xe9" for a byte that is not
// UTF-8; everything else as it is.
std::string VisibleText(std::string_view utf8);

// The text VisibleText was given: its three escapes undone. A backslash that starts none of them
// stays as it is.
std::string ReadVisibleText(std::string_view shown);

}  // namespace nw
