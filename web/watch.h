// Watch: a search every interval (30 s at least) while it is on; what appeared, went away or
// changed since the last one goes out as a "watch" event. A tick that finds the segment busy
// waits for the next one.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <string>

#include "event_hub.h"
#include "module_service.h"

namespace nw::web {

class Watch {
 public:
  static constexpr int kShortestSeconds = 30;

  Watch(boost::asio::io_context& io, ModuleService& service, EventHub& events);
  // 0 turns it off; otherwise at least kShortestSeconds.
  bool Set(int seconds);
  int interval() const { return seconds_; }
  void Stop() { Set(0); }

 private:
  void Arm();
  void Tick();
  void Compare(const SearchEnd& end);

  boost::asio::steady_timer timer_;
  ModuleService& service_;
  EventHub& events_;
  int seconds_ = 0;
  unsigned generation_ = 0;
  bool haveLast_ = false;
  std::map<std::string, std::string> last_;  // MAC text -> row JSON
};

}  // namespace nw::web
