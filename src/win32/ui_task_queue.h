// Tasks from any thread, run on the thread of one window in the order posted. A private window
// message wakes the window; the tasks themselves wait in this queue, so however many arrive,
// none is lost to a full message queue. Once closed (the window is being destroyed) nothing is
// accepted and nothing that waits runs.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace nw::win32 {

class UiTaskQueue {
 public:
  // The message the window receives when tasks wait; it calls RunPending for it.
  static constexpr UINT kWakeMessage = WM_APP + 1;

  // The window that runs the tasks; until then posts are kept and run once attached.
  void Attach(HWND window);
  // Any thread.
  void Post(std::function<void()> task);
  // The window's thread: runs every waiting task, one at a time, in order.
  void RunPending();
  // The window's thread, while the window is destroyed: drops what waits, refuses what comes.
  void Close();

 private:
  bool PostWake();  // with mutex_ held

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  HWND window_ = nullptr;
  bool wakePending_ = false;
  bool running_ = false;
  bool closed_ = false;
};

}  // namespace nw::win32
