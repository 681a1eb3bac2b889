#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstring>
#include <vector>

#include "settings.h"
#ifdef _WIN32
#include "wide_path.h"
#endif

namespace nw {

std::optional<std::string> DirectoryOfExecutable(std::string_view executablePath) {
  const auto separator = executablePath.find_last_of("\\/");
  if (separator == std::string_view::npos) return std::nullopt;
  std::string directory(executablePath.substr(0, separator + 1));
  if (directory.size() + std::strlen(kSettingsFileName) > kMaxSettingsPath) return std::nullopt;
  return directory;
}

#ifdef _WIN32

std::optional<std::string> GetModuleDirectory() {
  // The wide API, as UTF-8: any folder name, whatever the ANSI code page, and any length.
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      return DirectoryOfExecutable(NarrowToUtf8(std::wstring_view(path.data(), length)));
    }
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);  // cut short: try a larger buffer
  }
}

#else

std::optional<std::string> GetModuleDirectory() {
  std::vector<char> path(256);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < path.size()) {
      return DirectoryOfExecutable(std::string_view(path.data(), static_cast<std::size_t>(length)));
    }
    if (path.size() >= 65536) return std::nullopt;
    path.resize(path.size() * 2);  // the link may have been cut: try a larger buffer
  }
}

#endif

}  // namespace nw
