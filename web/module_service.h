// Where the web server meets the segment session: every call runs on one worker thread, and its
// result comes back on the server's thread (through `post`). While one runs, the others are
// refused and running() names it; the session's own busy refusal covers the watch's rounds.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "operations/segment_session.h"
#include "text/language.h"

namespace nw::web {

using Poster = std::function<void(std::function<void()>)>;

struct ServiceOptions {
  std::string adapter;  // 1-based number or interface name; empty: the first adapter
  std::uint16_t localPort = kDefaultLocalPort;
  std::uint16_t devicePort = kDefaultDevicePort;
  CodePage codePage = CodePage::kWindows1252;
  Language language = Language::kEnglish;  // of the "status" sentences
  int timeoutMs = 1000;                    // the exchange engine's receive timeout
};

class ModuleService {
 public:
  ModuleService(Poster post, ServiceOptions options);
  ~ModuleService();
  ModuleService(const ModuleService&) = delete;
  ModuleService& operator=(const ModuleService&) = delete;

  // Chooses the adapter the options name and opens the session on it. False with `why` when
  // there is none such.
  bool ChooseAdapter(std::string& why);
  const std::string& adapterDescription() const { return adapterDescription_; }
  CodePage codePage() const { return options_.codePage; }
  Language language() const { return options_.language; }
  SegmentSession& session() { return *session_; }

  // The exchange that runs now ("search", "set", ...), empty when the worker is free.
  const std::string& running() const { return running_; }

  // Runs `call` on the worker, then `done` with its result on the server's thread. False,
  // starting nothing, when another call runs.
  template <typename Result>
  bool Run(const std::string& name, std::function<Result(SegmentSession&)> call,
           std::function<void(Result)> done) {
    if (!running_.empty() || !session_) return false;
    running_ = name;
    Queue([this, call = std::move(call), done = std::move(done)] {
      auto result = std::make_shared<Result>(call(*session_));
      Post([this, done, result] {
        running_.clear();
        done(std::move(*result));
      });
    });
    return true;
  }

  // Sends a task to the server's thread; dropped once the service is shut down.
  void Post(std::function<void()> task);
  // Set while shutting down: long calls given it end early.
  const StopFlag* stop() const { return &stop_; }

  // Stops what runs and waits for it; nothing more is reported.
  void Shutdown();

 private:
  void Queue(std::function<void()> task);
  void Work();

  Poster post_;
  ServiceOptions options_;
  std::unique_ptr<SegmentSession> session_;
  std::string adapterDescription_;
  std::string running_;
  StopFlag stop_{false};
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace nw::web
