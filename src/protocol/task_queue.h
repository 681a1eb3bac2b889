// A queue of tasks run on one thread: the "UI thread" of front ends that have no event loop of
// their own (the command-line tool, tests, benchmarks).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace nw {

class TaskQueue {
 public:
  void Post(std::function<void()> task);
  // Runs tasks on the calling thread until `done()` holds or `timeout` passes; returns done().
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs the tasks already waiting.
  void RunPending();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace nw
