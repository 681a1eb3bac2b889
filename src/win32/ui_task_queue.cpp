#include "ui_task_queue.h"

#include <utility>

namespace nw::win32 {

void UiTaskQueue::Attach(HWND window) {
  std::lock_guard lock(mutex_);
  window_ = window;
  if (!tasks_.empty()) wakePending_ = PostWake();
}

bool UiTaskQueue::PostWake() {
  return window_ != nullptr && PostMessageW(window_, kWakeMessage, 0, 0) != 0;
}

void UiTaskQueue::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  tasks_.push_back(std::move(task));
  // One wake at a time: RunPending takes everything that waits, later posts included.
  if (!wakePending_ && !running_) wakePending_ = PostWake();
}

void UiTaskQueue::RunPending() {
  {
    std::lock_guard lock(mutex_);
    wakePending_ = false;
    // A task that opens a modal loop (a message box) gets the next wake there; the tasks after
    // it wait until it has returned, so they still run in order.
    if (running_) return;
    running_ = true;
  }
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (closed_ || tasks_.empty()) {
        running_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void UiTaskQueue::Close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    window_ = nullptr;
    dropped.swap(tasks_);
  }
  // The dropped tasks are destroyed here, outside the lock, without running.
}

}  // namespace nw::win32
