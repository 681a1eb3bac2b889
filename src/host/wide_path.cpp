/*
 * Converts between UTF-8 and UTF-16 with the Windows API and prepares paths for the wide API. Each
 * conversion first asks for the needed length and then converts into a buffer of that size.
 */
#ifdef _WIN32

#include "wide_path.h"

#include <windows.h>

#include <algorithm>

namespace nw {

std::wstring WidenUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // A null buffer makes the call return the length only; 0 (invalid input) gives an empty result.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string NarrowToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring WidePath(std::string_view utf8) {
  std::wstring path = WidenUtf8(utf8);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  const bool drive = path.size() > 2 && path[1] == L':' && path[2] == L'\\';
  // A path already in the "\\?\" form is not treated as UNC and is not prefixed again.
  const bool unc = path.rfind(L"\\\\", 0) == 0 && path.rfind(L"\\\\?\\", 0) != 0;
  // Relative paths, and paths shorter than MAX_PATH (260), stay as they are. A 300-character
  // "C:\..." becomes "\\?\C:\...", and "\\server\share\..." becomes "\\?\UNC\server\share\...".
  if (path.size() < MAX_PATH || (!drive && !unc)) return path;
  return unc ? L"\\\\?\\UNC\\" + path.substr(2) : L"\\\\?\\" + path;
}

}  // namespace nw

#endif
