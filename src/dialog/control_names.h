// Control identifiers by their names, for window views whose toolkit knows controls by name.
#pragma once

#include <string_view>

namespace nw {

// The identifier of the control called `name` ("IDC_MODULE_LIST"), or -1.
int ControlIdByName(std::string_view name);

}  // namespace nw
