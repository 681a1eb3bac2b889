// The program's name: the title of every message box.
#pragma once

namespace nw {

// The title of every message box: the executable's name.
inline constexpr const char* kProgramName = "nodewright";

}  // namespace nw
