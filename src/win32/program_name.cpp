/*
 * Reads the executable's full path, doubling the buffer from MAX_PATH while the result fills it.
 * It then keeps the text after the last slash or backslash and drops the last extension; a failed
 * read gives an empty name.
 */
#include "program_name.h"

#include "wide_text.h"

namespace nw::win32 {

std::wstring ProgramName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  // A leading dot stays, so ".tool" keeps its whole name.
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

void ShowPlainMessageBox(HWND owner, const std::string& text) {
  MessageBoxW(owner, Widen(text).c_str(), ProgramName().c_str(), MB_OK);
}

}  // namespace nw::win32
