#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "run_lock.h"

namespace nw {
namespace {

constexpr std::chrono::milliseconds kPoll{25};

// /run/lock is shared by every user (sticky, writable by all); elsewhere the user's runtime folder.
std::string LockFolder() {
  if (access("/run/lock", W_OK | X_OK) == 0) return "/run/lock";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0) {
    return runtime;
  }
  return "/tmp";
}

// Interface names repeat in every network namespace: the namespace is part of the name.
std::string NamespaceTag() {
  struct stat ns {};
  if (stat("/proc/self/ns/net", &ns) != 0) return "";
  return "net" + std::to_string(ns.st_ino) + "-";
}

std::string SafeName(const std::string& adapter) {
  std::string name;
  for (char c : adapter) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  return name;
}

long PidIn(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  return std::strtol(text, nullptr, 10);
}

void WritePid(int fd) {
  const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t n = pwrite(fd, pid.data(), pid.size(), 0);
  }
}

}  // namespace

RunLock RunLock::Take(const std::string& adapter, std::chrono::milliseconds wait) {
  RunLock lock;
  lock.name_ = LockFolder() + "/nodewright-" + NamespaceTag() + SafeName(adapter) + ".lock";
  int fd = open(lock.name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd >= 0) {
    fchmod(fd, 0666);  // any user's run must be able to take it next; fails harmlessly if not ours
  } else {
    fd = open(lock.name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // another user's file
  }
  if (fd < 0) {
    lock.error_ = errno;
    return lock;
  }
  lock.handle_ = fd;
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      WritePid(fd);
      lock.state_ = State::kTaken;
      return lock;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      lock.error_ = errno;
      lock.Release();
      return lock;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(kPoll);
  }
  lock.holder_ = PidIn(fd);
  lock.state_ = State::kHeld;
  lock.Release();
  return lock;
}

void RunLock::Release() {
  if (handle_ < 0) return;
  close(static_cast<int>(handle_));  // lets the lock go; the file stays for the next run
  handle_ = -1;
}

}  // namespace nw
