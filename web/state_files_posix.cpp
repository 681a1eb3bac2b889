/*
 * Keeps the state folder on POSIX systems. It creates the folder with owner-only rights and reads
 * a file whole. Files are replaced through a synced temporary, and appended lines are synced
 * before success is reported. It also chooses the default folder by user and environment. Failures
 * are reported through why, as the path followed by the system error text.
 */
#include "state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace nw::web {

bool EnsureStateDir(const std::string& dir, std::string& why) {
  if (dir.empty()) {
    why = "no state folder";
    return false;
  }
  // Each prefix that ends before a '/' is made in turn, then the full path, so "/a/b" makes "/a"
  // and then "/a/b"; EEXIST is accepted, so existing folders keep the rights they already have.
  for (std::size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      why = part + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st {};
  // mkdir also fails with EEXIST when a file of that name exists, so the final path is checked to
  // be a folder.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = dir + ": not a folder";
    return false;
  }
  return true;
}

std::optional<std::string> ReadStateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // A missing file gives nothing at open; after that, only a hard stream error does, so an empty
  // file reads as an empty text.
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool WriteStateFile(const std::string& path, const std::string& text, std::string& why) {
  // The temporary sits beside the target, so rename stays on one file system and replaces the
  // target in one step.
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = temporary + ": " + std::strerror(errno);
    return false;
  }
  fchmod(fd, 0600);  // an older file of that name may have been made with wider rights
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // Interrupted writes are retried, and partial writes continue from where they stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == text.size() && fsync(fd) == 0;
  // errno is saved before close, which may change it.
  const int savedErrno = errno;
  close(fd);
  // On any failure the temporary is removed, and the target keeps its old contents.
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(ok ? errno : savedErrno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool AppendStateLine(const std::string& path, const std::string& line, std::string& why) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // The appended data is flushed with fdatasync before success is reported.
  const bool ok = done == line.size() && fdatasync(fd) == 0;
  if (!ok) why = path + ": " + std::strerror(errno);
  close(fd);
  return ok;
}

std::string DefaultStateDir() {
  // Root uses a system-wide folder; other users get XDG_STATE_HOME when it is set and not empty,
  // else HOME, else the current folder.
  if (geteuid() == 0) return "/var/lib/nodewright-web";
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state != '\0') {
    return std::string(state) + "/nodewright-web";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/state/nodewright-web";
}

}  // namespace nw::web
