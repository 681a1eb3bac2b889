// UTF-8 (the presenter's texts) to and from UTF-16 (the W functions of the window API).
#pragma once

#include <string>
#include <string_view>

namespace nw::win32 {

// Bytes that are no UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace nw::win32
