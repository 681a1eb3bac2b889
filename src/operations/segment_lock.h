// One exchange at a time per adapter and local port in this process: the lock every session call
// holds while its exchange runs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace nw {

class SegmentLock {
 public:
  // The lock of this adapter (its interface, or its address without one) and local port.
  SegmentLock(const std::string& adapter, std::uint16_t localPort);

  // Waits until no other call holds it.
  std::unique_lock<std::mutex> Wait();
  // Takes it only when free: an empty (not owning) lock otherwise.
  std::unique_lock<std::mutex> TryTake();

 private:
  std::shared_ptr<std::mutex> mutex_;
};

}  // namespace nw
