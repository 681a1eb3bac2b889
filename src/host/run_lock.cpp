/*
 * A move takes the handle and leaves -1 in the source, so only one object releases the lock.
 * Assignment releases the target's own lock first.
 */
#include "run_lock.h"

#include <utility>

namespace nw {

RunLock::RunLock(RunLock&& other) noexcept
    : state_(other.state_),
      holder_(other.holder_),
      error_(other.error_),
      name_(std::move(other.name_)),
      handle_(std::exchange(other.handle_, -1)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    Release();
    state_ = other.state_;
    holder_ = other.holder_;
    error_ = other.error_;
    name_ = std::move(other.name_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

RunLock::~RunLock() { Release(); }

}  // namespace nw
