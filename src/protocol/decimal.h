// The one reader of unsigned decimal numbers typed by people or kept in files. Each place that
// reads one follows a rule of its own, named here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nw {

enum class DecimalRule {
  // A dialog's number box: digits only, blanks around them allowed, at most 4294967295.
  kNumberBox,
  // A command-line value: digits only, nothing around them, at most 4294967295.
  kArgument,
  // The profile reader's integer: optional blanks and sign, then the leading digits count; no
  // digits or a negative number give 0, a value past 4294967295 gives 4294967295. Never nothing.
  kProfile,
};

std::optional<std::uint32_t> ReadUnsignedDecimal(std::string_view text, DecimalRule rule);

}  // namespace nw
