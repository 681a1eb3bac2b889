// UTF-8 (the presenter's texts) to and from UTF-16 (the W functions of the window API).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace nw::win32 {

// Bytes that are no UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The whole text of a window or control.
std::wstring WindowText(HWND window);

}  // namespace nw::win32
