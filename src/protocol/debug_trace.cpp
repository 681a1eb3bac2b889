/*
 * Keeps one process-wide trace sink, guarded by one mutex.
 */
#include "debug_trace.h"

#include <mutex>

namespace nw {
namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

TraceSink& Sink() {
  static TraceSink sink;
  return sink;
}

}  // namespace

void SetTraceSink(TraceSink sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

void DebugTrace(const std::string& text) {
  std::lock_guard lock(SinkMutex());
  // The sink runs with the lock held, one trace at a time.
  if (Sink()) Sink()(text);
}

}  // namespace nw
