// Windows paths as the wide-character API takes them: the program keeps paths as UTF-8, so any
// folder name works whatever the ANSI code page, and long ones get the "\\?\" form.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace nw {

std::wstring WidenUtf8(std::string_view utf8);
std::string NarrowToUtf8(std::wstring_view wide);
// A UTF-8 path for the wide API: separators as backslashes, and an absolute path of MAX_PATH
// characters or more in its "\\?\" form, which lifts that limit.
std::wstring WidePath(std::string_view utf8);

}  // namespace nw

#endif
