// UTF-8 text cut to a byte limit without splitting a character, and checked for being UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nw {

std::string CutUtf8(std::string text, std::size_t limit);

// The length of the well-formed UTF-8 character at `at` (1-4); 0 when the bytes there are not one
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t Utf8CharacterAt(std::string_view text, std::size_t at);
bool IsUtf8(std::string_view text);

}  // namespace nw
