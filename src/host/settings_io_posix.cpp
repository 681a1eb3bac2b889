#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "settings_io.h"
#include "settings_place.h"

namespace nw {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (delayed write errors show here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The file a save replaces: the target of a symbolic link, so the link itself survives.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, unique file beside `target`, created with the usual permissions (umask applies).
int CreateTemporaryBeside(const std::string& target, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncDirectory(const std::string& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // durability only; the rename already happened
}

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// The kernel's answer for this process, except that a file without any write permission bit
// is refused to everyone: that is how a user marks it read-only, and root's privilege to write
// it anyway is not a reason for a settings save to do so.
bool MayWrite(const std::string& target, const struct stat& st) {
  if ((st.st_mode & kAnyWrite) == 0) return false;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

enum class RenameResult { kDone, kFailed, kFolderRefused };

// Refusals by the folder (or by a file that must not be replaced), after which writing the file
// in place may still work; anything else (a full disk, an I/O error) would fail there too.
bool IsRefusal(int error) { return error == EACCES || error == EPERM || error == EBUSY; }

// Gives the new file the old one's permission and owner, so the replacement looks the same.
bool MatchOldFile(int fd, const struct stat* old) {
  if (old == nullptr) return true;
  if (::fchmod(fd, old->st_mode & 07777) != 0) return false;
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if (now.st_uid == old->st_uid && now.st_gid == old->st_gid) return true;
  return ::fchown(fd, old->st_uid, old->st_gid) == 0;
}

// The new contents in a temporary file beside `target`, renamed over it.
RenameResult ReplaceByRename(const std::string& target, std::string_view bytes,
                             const struct stat* old) {
  std::string tempPath;
  Fd fd(CreateTemporaryBeside(target, tempPath));
  if (fd.get() < 0) return IsRefusal(errno) ? RenameResult::kFolderRefused : RenameResult::kFailed;
  RenameResult result = RenameResult::kFailed;
  if (!MatchOldFile(fd.get(), old)) {
    result = RenameResult::kFolderRefused;  // only in place can the file stay as it was
  } else if (WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.Close()) {
    if (::rename(tempPath.c_str(), target.c_str()) == 0) {
      SyncDirectory(DirectoryOf(target));
      return RenameResult::kDone;
    }
    if (IsRefusal(errno)) result = RenameResult::kFolderRefused;
  }
  ::unlink(tempPath.c_str());
  return result;
}

// Overwrites the existing file: not in one step, so used only where replacing is refused.
bool WriteInPlace(const std::string& target, std::string_view bytes) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const bool ok = WriteAll(fd.get(), bytes) &&
                  ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 &&
                  ::fsync(fd.get()) == 0;
  return fd.Close() && ok;
}

}  // namespace

FileText ReadBoundedFile(const std::string& path, std::size_t limit) {
  FileText result;
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    result.status = (errno == ENOENT) ? FileReadStatus::Missing : FileReadStatus::Unreadable;
    return result;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    result.status = FileReadStatus::Unreadable;
    return result;
  }
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    result.status = FileReadStatus::TooLarge;
    return result;
  }
  result.bytes.resize(limit + 1);  // one more than allowed shows a file that grew meanwhile
  std::size_t used = 0;
  while (used < result.bytes.size()) {
    const ssize_t n = ::read(fd.get(), result.bytes.data() + used, result.bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.status = FileReadStatus::Unreadable;
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  result.bytes.resize(used);
  result.status = used > limit ? FileReadStatus::TooLarge : FileReadStatus::Read;
  if (result.status == FileReadStatus::TooLarge) result.bytes.clear();
  return result;
}

bool WriteSettingsBytes(const std::string& path, std::string_view bytes) {
  const std::string target = ResolveTarget(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && (!S_ISREG(old.st_mode) || !MayWrite(target, old))) return false;
  switch (ReplaceByRename(target, bytes, exists ? &old : nullptr)) {
    case RenameResult::kDone:
      return true;
    case RenameResult::kFolderRefused:
      return exists && WriteInPlace(target, bytes);
    case RenameResult::kFailed:
      break;
  }
  return false;
}

bool DirectoryWritable(const std::string& directory) {
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool MakeDirectories(const std::string& directory) {
  // Each missing folder on the way, readable by this user only: settings are nobody else's.
  for (std::size_t at = directory.find('/', 1); at != std::string::npos;
       at = directory.find('/', at + 1)) {
    const std::string part = directory.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (!directory.empty() && directory.back() != '/' && ::mkdir(directory.c_str(), 0700) != 0 &&
      errno != EEXIST) {
    return false;
  }
  struct stat st {};
  return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace nw
