// The keys of plan files beside the field table's: the MAC that names the module, and a backup's
// whole block and the code page its name was read in.
#pragma once

namespace nw {

inline constexpr char kMacKey[] = "mac";
inline constexpr char kBlockKey[] = "block";
inline constexpr char kCodePageKey[] = "code_page";

}  // namespace nw
