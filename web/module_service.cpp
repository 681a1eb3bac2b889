/*
 * Runs segment exchanges on one worker thread and hands their results back through the poster.
 * Run, in the header, marks the service busy and queues a task. Work takes the tasks one at a
 * time, and each task's result comes back through Post, which drops it once alive_ is false.
 * Shutdown sets its flags in order and joins the worker, and the destructor relies on it.
 */
#include "module_service.h"

#include <chrono>

namespace nw::web {

// worker_ is the last member, so every field the thread reads is built before the thread starts.
// It must stay last.
ModuleService::ModuleService(Poster post, ServiceOptions options)
    : post_(std::move(post)), options_(std::move(options)), worker_([this] { Work(); }) {}

ModuleService::~ModuleService() { Shutdown(); }

bool ModuleService::ChooseAdapter(std::string& why) {
  AdapterChoice choice = nw::ChooseAdapter(options_.adapter);
  if (choice.error == AdapterChoiceError::kListUnreadable) {
    why = "the list of network adapters cannot be read";
    return false;
  }
  if (!choice.adapter) {
    why = "--adapter " + options_.adapter + ": no such adapter";
    return false;
  }
  adapterDescription_ = choice.adapter->description;
  SessionOptions session;
  session.adapter = std::move(*choice.adapter);
  session.localPort = options_.localPort;
  session.devicePort = options_.devicePort;
  session.receiveTimeout = std::chrono::milliseconds(options_.timeoutMs);
  session.codePage = options_.codePage;
  session.whenBusy = WhenBusy::kRefuse;
  session_ = std::make_unique<SegmentSession>(std::move(session));
  return true;
}

void ModuleService::Post(std::function<void()> task) {
  // alive_ is captured as a shared pointer, so the flag outlives the service and a task that runs
  // after Shutdown is skipped.
  post_([alive = alive_, task = std::move(task)] {
    if (alive->load()) task();
  });
}

void ModuleService::Queue(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Notified after the lock is released, so the worker can take the task at once.
  wake_.notify_one();
}

void ModuleService::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
      // quit_ wins over pending tasks: queued calls that have not started are dropped.
      if (quit_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void ModuleService::Shutdown() {
  // alive_ goes false first, so a result the running call posts while it is being stopped is
  // dropped. stop_ ends long calls that were given stop().
  alive_->store(false);
  stop_ = true;
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  // Because of joinable, a second Shutdown, such as the destructor's after an explicit one, does
  // not join again.
  if (worker_.joinable()) worker_.join();
}

}  // namespace nw::web
