// Texts of the window toolkit itself: the program's name and the message a port box shows when
// its text is not a number.
#pragma once

#include <QString>

namespace nw {

// The title of every message box: the executable's name.
inline constexpr const char* kProgramName = "nodewright";

QString UnsignedIntegerPrompt();

}  // namespace nw
