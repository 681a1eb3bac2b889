#include "segment_lock.h"

#include <map>
#include <utility>

namespace nw {
namespace {

// Every adapter and port a session of this process has used; entries stay for the process's life.
std::shared_ptr<std::mutex> MutexOf(const std::string& adapter, std::uint16_t localPort) {
  static std::mutex registryMutex;
  static std::map<std::pair<std::string, std::uint16_t>, std::shared_ptr<std::mutex>> registry;
  const std::lock_guard<std::mutex> guard(registryMutex);
  auto& slot = registry[{adapter, localPort}];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

}  // namespace

SegmentLock::SegmentLock(const std::string& adapter, std::uint16_t localPort)
    : mutex_(MutexOf(adapter, localPort)) {}

std::unique_lock<std::mutex> SegmentLock::Wait() { return std::unique_lock<std::mutex>(*mutex_); }

std::unique_lock<std::mutex> SegmentLock::TryTake() {
  return std::unique_lock<std::mutex>(*mutex_, std::try_to_lock);
}

}  // namespace nw
