// One run at a time per network adapter on this host, whatever local port each run uses: two runs
// writing the same modules at once would undo each other's changes. The lock is named by the
// adapter (on Linux, with the network namespace that holds it) and is let go when its holder ends,
// however it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace nw {

class RunLock {
 public:
  enum class State : std::uint8_t {
    kTaken,  // this process holds it
    kHeld,   // another run held it for the whole wait (`holder` names it where known)
    kError,  // the lock could not be made (`error` holds the platform's number)
  };

  // Takes the lock of `adapter` (its device name, or its address where it has none), waiting up
  // to `wait` for another run to let it go.
  static RunLock Take(const std::string& adapter, std::chrono::milliseconds wait);

  RunLock(RunLock&&) noexcept;
  RunLock& operator=(RunLock&&) noexcept;
  ~RunLock();

  State state() const { return state_; }
  long holder() const { return holder_; }  // the holding run's process id; 0 when not known
  int error() const { return error_; }
  const std::string& name() const { return name_; }  // the lock file or mutex

 private:
  RunLock() = default;
  void Release();

  State state_ = State::kError;
  long holder_ = 0;
  int error_ = 0;
  std::string name_;
  std::intptr_t handle_ = -1;  // a file descriptor, or a mutex handle on Windows
};

}  // namespace nw
