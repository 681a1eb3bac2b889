// Watch through the web server's Watch and its event stream, against modules played on the
// loopback adapter that answer each search differently. One second of the interval lasts a
// millisecond here, so the shortest interval the API takes (30 s) comes round in 30 ms.
#include "watch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "recorded_events.h"
#include "support/fake_modules.h"

namespace nw::webtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The server's thread, played by the test's: what the worker and the watch post waits here until
// the test runs it.
class ServerThread {
 public:
  void Post(std::function<void()> task) {
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  // Runs posted tasks until `done` holds or `limit` passed; whether `done` held.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_until(lock, until, [this] { return !tasks_.empty(); })) return done();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

const FoundModule kPump{{2, 0, 0, 0, 0, 1}, "127.0.0.11", "Pump"};
const FoundModule kValve{{2, 0, 0, 0, 0, 2}, "127.0.0.12", "Valve"};
const FoundModule kValveRenamed{kValve.mac, kValve.ip, "Valve 2"};
const FoundModule kMixer{{2, 0, 0, 0, 0, 3}, "127.0.0.13", "Mixer"};

std::vector<std::uint8_t> SearchAnswer(const FoundModule& m) {
  ModulePacket p = test::ReplyFrom(m.mac, CMD_SEARCH | REPLY_BIT);
  std::memcpy(p.bytes.data() + offset::kBody, m.ip.data(), m.ip.size());
  std::memcpy(p.bytes.data() + offset::kBody + m.ip.size() + 1, m.name.data(), m.name.size());
  return test::Bytes(p);
}

json Found(const FoundModule& m) {
  return {{"name", m.name}, {"ip", m.ip}, {"mac", FormatMacText(m.mac)}};
}

TEST(WatchRoundTest, RoundsSayWhatAppearedWentAwayAndChanged) {
  // The first search finds Pump and Valve; every later one Valve renamed and Mixer.
  test::FakeModules modules;
  modules.Add(MacAddress{}, {}, {}, [](const ModulePacket& request, int nth) {
    std::vector<test::Scheduled> out;
    if (request.command() != CMD_SEARCH) return out;
    for (const FoundModule& m :
         nth == 1 ? std::vector{kPump, kValve} : std::vector{kValveRenamed, kMixer}) {
      out.push_back({0ms, SearchAnswer(m)});
    }
    return out;
  });
  modules.Start();

  ServerThread server;
  web::ServiceOptions options;
  options.adapter = "lo";
  options.localPort = modules.replyPort();
  options.devicePort = modules.port();
  options.timeoutMs = 30;
  web::ModuleService service([&server](std::function<void()> task) { server.Post(task); }, options);
  std::string why;
  ASSERT_TRUE(service.ChooseAdapter(why)) << why;
  web::EventHub hub;
  const auto stream = std::make_shared<RecordedEvents>(&hub);
  hub.Subscribe(stream);
  web::Watch watch(service, hub, 1ms);

  EXPECT_FALSE(watch.Set(web::Watch::kShortestSeconds - 1)) << "faster than the API allows";
  ASSERT_TRUE(watch.Set(web::Watch::kShortestSeconds));
  const auto rounds = [&stream] {
    std::vector<json> found;
    for (const json& e : stream->Named("watch")) {
      if (e.contains("round")) found.push_back(e);
    }
    return found;
  };
  ASSERT_TRUE(server.RunUntil([&] { return rounds().size() >= 2; }, 10s))
      << "two rounds within 10 s; events: " << stream->events.size();
  ASSERT_TRUE(watch.Set(0));
  // A round still on its way when watch went off must not reach the page.
  const std::size_t seen = rounds().size();
  server.RunUntil([] { return false; }, 100ms);
  EXPECT_EQ(rounds().size(), seen);
  modules.Stop();

  const std::vector<json> got = rounds();
  const json& first = got[0];
  EXPECT_EQ(first["round"], 1);
  EXPECT_EQ(first["interval_s"], 30);
  EXPECT_EQ(first["answered"], true);
  EXPECT_EQ(first["appeared"], json::array({Found(kPump), Found(kValve)}));
  EXPECT_EQ(first["disappeared"], json::array());
  EXPECT_EQ(first["changed"], json::array());

  const json& second = got[1];
  EXPECT_EQ(second["round"], 2);
  EXPECT_EQ(second["appeared"], json::array({Found(kMixer)}));
  EXPECT_EQ(second["disappeared"], json::array({Found(kPump)}));
  EXPECT_EQ(
      second["changed"],
      json::array(
          {{{"mac", "02:00:00:00:00:02"}, {"from", Found(kValve)}, {"to", Found(kValveRenamed)}}}));
  EXPECT_EQ(second["present"], json::array({Found(kValveRenamed), Found(kMixer)}));

  // Turning it off is an event too.
  const auto states = stream->Named("watch");
  EXPECT_EQ(states.back(), (json{{"on", false}, {"interval_s", 0}}));
}

}  // namespace
}  // namespace nw::webtest
