#include "watch.h"

#include "report_adapter.h"

namespace nw::web {

Watch::Watch(boost::asio::io_context& io, ModuleService& service, EventHub& events)
    : timer_(io), service_(service), events_(events) {}

bool Watch::Set(int seconds) {
  if (seconds != 0 && seconds < kShortestSeconds) return false;
  seconds_ = seconds;
  ++generation_;
  timer_.cancel();
  if (seconds_ == 0) {
    haveLast_ = false;
    last_.clear();
  } else {
    Arm();
  }
  events_.Publish("watch", Json{{"on", seconds_ != 0}, {"interval_s", seconds_}}.dump());
  return true;
}

void Watch::Arm() {
  timer_.expires_after(std::chrono::seconds(seconds_));
  timer_.async_wait([this, generation = generation_](const boost::system::error_code& ec) {
    if (ec || generation != generation_) return;
    Tick();
    Arm();
  });
}

void Watch::Tick() {
  service_.Search(
      "watch", [](const std::vector<FoundModule>&) {},
      [this, generation = generation_](SearchEnd end) {
        if (generation == generation_ && seconds_ != 0) Compare(end);
      });
}

void Watch::Compare(const SearchEnd& end) {
  std::map<std::string, std::string> now;
  Json rows = Json::array();
  for (const FoundModule& m : end.modules) {
    const Json row = SearchRowJson(m, service_.codePage());
    now[FormatMacText(m.mac)] = row.dump();
    rows.push_back(row);
  }
  Json appeared = Json::array(), gone = Json::array(), changed = Json::array();
  if (haveLast_) {
    for (const auto& [mac, row] : now) {
      const auto it = last_.find(mac);
      if (it == last_.end())
        appeared.push_back(Json::parse(row));
      else if (it->second != row)
        changed.push_back(Json::parse(row));
    }
    for (const auto& [mac, row] : last_) {
      if (now.count(mac) == 0) gone.push_back(mac);
    }
  }
  last_ = std::move(now);
  haveLast_ = true;
  events_.Publish("watch", Json{{"on", true},
                                {"interval_s", seconds_},
                                {"outcome", OutcomeName(end.outcome.code)},
                                {"modules", rows},
                                {"appeared", appeared},
                                {"gone", gone},
                                {"changed", changed}}
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace nw::web
