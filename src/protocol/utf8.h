// UTF-8 text cut to a byte limit without splitting a character.
#pragma once

#include <cstddef>
#include <string>

namespace nw {

std::string CutUtf8(std::string text, std::size_t limit);

}  // namespace nw
