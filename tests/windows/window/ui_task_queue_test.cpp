// Tasks posted from other threads run on the window's thread, in order, and never once the
// queue has closed.
#include "ui_task_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "window_harness.h"

namespace nw::win32::test {
namespace {

// A bare window whose procedure runs the queue on its wake message.
class QueueWindow {
 public:
  QueueWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"NwQueueTestWindow";
    RegisterClassW(&windowClass);
    window_ = CreateWindowW(L"NwQueueTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&queue));
    queue.Attach(window_);
  }
  ~QueueWindow() { DestroyWindow(window_); }

  UiTaskQueue queue;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UiTaskQueue::kWakeMessage) {
      reinterpret_cast<UiTaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA))->RunPending();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
};

TEST(UiTaskQueue, TasksFromAnotherThreadRunOnTheWindowThreadInOrder) {
  QueueWindow window;
  constexpr int kTasks = 20000;  // more than a thread's message queue holds
  std::vector<int> order;
  bool allOnThisThread = true;
  const DWORD thread = GetCurrentThreadId();
  std::thread poster([&] {
    for (int i = 0; i < kTasks; ++i) {
      window.queue.Post([&, i] {
        order.push_back(i);
        allOnThisThread = allOnThisThread && GetCurrentThreadId() == thread;
      });
    }
  });
  poster.join();
  ASSERT_TRUE(PumpUntil(nullptr, [&] { return order.size() == kTasks; }));
  EXPECT_TRUE(allOnThisThread);
  for (int i = 0; i < kTasks; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
}

// A task that runs a message loop (a message box does) does not let the tasks after it run
// inside that loop.
TEST(UiTaskQueue, ATaskWithItsOwnMessageLoopKeepsTheOrder) {
  QueueWindow window;
  std::vector<std::string> order;
  window.queue.Post([&] {
    order.push_back("first begins");
    window.queue.Post([&] { order.push_back("second"); });
    PumpUntil(
        nullptr, [] { return false; }, 100ms);
    order.push_back("first ends");
  });
  ASSERT_TRUE(PumpUntil(nullptr, [&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first begins", "first ends", "second"}));
}

TEST(UiTaskQueue, AfterClosingNothingRunsAndWaitingTasksAreFreed) {
  QueueWindow window;
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = token;
  bool ran = false;
  window.queue.Post([&ran, token] { ran = true; });
  token.reset();
  window.queue.Close();
  EXPECT_TRUE(watch.expired());
  window.queue.Post([&ran] { ran = true; });
  PumpUntil(
      nullptr, [&] { return ran; }, 200ms);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace nw::win32::test
