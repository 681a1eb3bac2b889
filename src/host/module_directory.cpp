#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstring>
#include <vector>

#include "settings.h"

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
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;  // failed or cut short
  return DirectoryOfExecutable(std::string_view(path, length));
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
