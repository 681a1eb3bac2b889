// An event stream as the page would read it: every frame the hub sends, written at once and split
// into the event's name and its JSON.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "event_hub.h"

namespace nw::webtest {

struct RecordedEvent {
  std::string name;
  nlohmann::json data;
};

class RecordedEvents : public web::EventSink {
 public:
  // Without a hub, frames are only recorded when given to Record.
  explicit RecordedEvents(web::EventHub* hub = nullptr) : hub_(hub) {}

  bool Notify(std::size_t) override {
    while (const auto frame = hub_ ? hub_->Next(*this) : nullptr) {
      Record(*frame);
      hub_->Written(*this);
    }
    return true;
  }

  void Record(const std::string& f) {
    const std::string nameTag = "event: ", dataTag = "\ndata: ";
    const std::size_t data = f.find(dataTag);
    if (f.rfind(nameTag, 0) != 0 || data == std::string::npos) return;  // a comment
    const std::size_t end = f.find('\n', data + dataTag.size());
    events.push_back(
        {f.substr(nameTag.size(), data - nameTag.size()),
         nlohmann::json::parse(f.substr(data + dataTag.size(), end - data - dataTag.size()))});
  }

  // The events of one name, in order.
  std::vector<nlohmann::json> Named(const std::string& name) const {
    std::vector<nlohmann::json> found;
    for (const RecordedEvent& e : events) {
      if (e.name == name) found.push_back(e.data);
    }
    return found;
  }

  std::vector<RecordedEvent> events;

 private:
  web::EventHub* hub_;
};

}  // namespace nw::webtest
