// The many-modules engine against modules played on the loopback adapter.
#include "protocol/batch_exchange.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <thread>

#include "support/fake_modules.h"

namespace nw {
namespace {

using namespace std::chrono_literals;
using test::Block;
using test::FakeModules;
using test::ReplyFrom;
using test::Scheduled;

// Test MACs share the first five bytes and differ only in the last.
MacAddress Mac(std::uint8_t last) { return {0x02, 0x00, 0x00, 0x00, 0x00, last}; }

// An all-zero block apart from its first byte, so an answer's first body byte shows which module's
// block it carries.
Block Marked(std::uint8_t marker) {
  Block b{};
  b[0] = marker;
  return b;
}

// Hands over a fixed list of requests and keeps every result by tag.
class ListClient : public BatchClient {
 public:
  // Requests are handed out in the order given.
  explicit ListClient(std::vector<BatchRequest> requests)
      : pending_(requests.begin(), requests.end()) {}
  // Returning nullopt tells the engine there are no more requests.
  std::optional<BatchRequest> NextRequest() override {
    if (pending_.empty()) return std::nullopt;
    BatchRequest r = pending_.front();
    pending_.pop_front();
    return r;
  }
  // Records each result under its tag and fails the test if a tag ends twice.
  void OnResult(const BatchResult& result) override {
    EXPECT_EQ(results.count(result.tag), 0u) << "tag " << result.tag << " ended twice";
    results[result.tag] = result;
  }
  std::map<std::uint64_t, BatchResult> results;

 private:
  std::deque<BatchRequest> pending_;
};

// A read of the module whose MAC ends in `macLast`. A `maxSends` of 0 leaves the number of sends
// to the settings.
BatchRequest Read(std::uint8_t macLast, std::uint64_t tag, int maxSends = 0) {
  return {BuildRequest(CMD_GET_CONFIG, Mac(macLast)), tag, maxSends};
}

class BatchExchangeTest : public ::testing::Test {
 protected:
  // With 2 retries, a silent request gets 3 sends in all. The high rate and burst keep pacing from
  // slowing these tests.
  BatchSettings Settings() const {
    BatchSettings s;
    s.attemptTimeout = 150ms;
    s.retries = 2;
    s.requestsPerSecond = 20000;
    s.burst = 64;
    return s;
  }

  // Runs the requests to their end against the modules.
  ListClient RunAll(std::vector<BatchRequest> requests, BatchSettings settings) {
    // The modules must be listening before the engine sends.
    modules.Start();
    BatchExchange batch({test::LoopbackAdapter(), modules.replyPort(), modules.port()}, settings);
    EXPECT_FALSE(batch.Open().has_value());
    ListClient client(std::move(requests));
    // Run returns 0 after every request has ended, with `stop` never set here.
    EXPECT_EQ(batch.Run(client, stop), 0);
    // Copied while the engine still exists.
    stats = batch.stats();
    modules.Stop();
    return client;
  }

  FakeModules modules;
  std::atomic<bool> stop{false};
  BatchStats stats;
};

// Three reads and a reset, to MACs ending 1 to 3, are all out at once. Each answer must reach the
// request matching both its MAC and its command.
TEST_F(BatchExchangeTest, EachAnswerGoesToTheRequestOfItsMacAndCommand) {
  for (std::uint8_t i = 1; i <= 3; ++i) modules.Add(Mac(i), Marked(i));
  std::vector<BatchRequest> requests;
  for (std::uint8_t i = 1; i <= 3; ++i) requests.push_back(Read(i, i));
  requests.push_back({BuildRequest(CMD_RESET, Mac(2)), 20, 0});
  const ListClient c = RunAll(requests, Settings());
  ASSERT_EQ(c.results.size(), 4u);
  for (std::uint8_t i = 1; i <= 3; ++i) {
    const BatchResult& r = c.results.at(i);
    EXPECT_EQ(r.status, BatchStatus::kAnswered);
    EXPECT_EQ(r.reply.packet.mac(), Mac(i));
    EXPECT_EQ(r.reply.packet.command(), CMD_GET_CONFIG | REPLY_BIT);
    // The marker proves the reply came from module i's own block.
    EXPECT_EQ(r.reply.packet.bytes[offset::kBody], i) << "the answer of another module";
    EXPECT_EQ(r.sends, 1);
  }
  EXPECT_EQ(c.results.at(20).reply.packet.command(), CMD_RESET | REPLY_BIT);
  // Prompt answers mean one send each and no retries.
  EXPECT_EQ(stats.requestsSent, 4u);
  EXPECT_EQ(stats.retries, 0u);
}

// Datagrams that are not the awaited answer, each sent before the real one.
TEST_F(BatchExchangeTest, DatagramsThatAreNotTheAnswerAreIgnored) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Replacing the first byte breaks the magic the engine checks for.
  ModulePacket noMagic = ReplyFrom(Mac(1), CMD_GET_CONFIG | REPLY_BIT);
  noMagic.bytes[0] = 'X';
  std::vector<std::uint8_t> oversized = test::Bytes(ReplyFrom(Mac(1), CMD_GET_CONFIG | REPLY_BIT));
  // A real reply padded with 20 bytes of 0xEE, so it is longer than any module datagram.
  oversized.resize(kPacketSize + 20, 0xEE);
  const Case cases[] = {
      {"answer from another MAC", test::Bytes(ReplyFrom(Mac(9), CMD_GET_CONFIG | REPLY_BIT))},
      {"search answer from the module", test::Bytes(ReplyFrom(Mac(1), CMD_SEARCH | REPLY_BIT))},
      {"write echo from the module", test::Bytes(ReplyFrom(Mac(1), CMD_SET_CONFIG | REPLY_BIT))},
      {"request code, not a reply", test::Bytes(ReplyFrom(Mac(1), CMD_GET_CONFIG))},
      {"no magic", test::Bytes(noMagic)},
      {"longer than a module datagram", oversized},
  };
  const std::size_t n = std::size(cases);
  // The module sends all six strays at once, then the real answer 5 ms later. Each stray must be
  // dropped and counted without ending the request.
  modules.Add(Mac(1), Marked(7), {}, [&](const ModulePacket&, int) {
    std::vector<Scheduled> out;
    for (const Case& c : cases) out.push_back({0ms, c.bytes});
    ModulePacket answer = ReplyFrom(Mac(1), CMD_GET_CONFIG | REPLY_BIT);
    answer.bytes[offset::kBody] = 7;
    out.push_back({5ms, test::Bytes(answer)});
    return out;
  });
  const ListClient c = RunAll({Read(1, 1)}, Settings());
  const BatchResult& r = c.results.at(1);
  ASSERT_EQ(r.status, BatchStatus::kAnswered);
  EXPECT_EQ(r.reply.packet.bytes[offset::kBody], 7);
  // The accepted answer is a full-size datagram.
  EXPECT_EQ(r.reply.size, kPacketSize);
  // Exactly one ignored count for each of the six strays.
  EXPECT_EQ(stats.datagramsIgnored, n);
}

// Silence rules: how many sends a request gets and how it ends.
TEST_F(BatchExchangeTest, SilenceIsRetriedThenTheRequestIsUnanswered) {
  struct Case {
    const char* what;
    int silentSends;
    int maxSends;  // 0: the settings' rule
    BatchStatus status;
    int sends;
  };
  const Case cases[] = {
      {"answered at once", 0, 0, BatchStatus::kAnswered, 1},
      {"first send lost", 1, 0, BatchStatus::kAnswered, 2},
      {"two sends lost", 2, 0, BatchStatus::kAnswered, 3},
      {"silent", 99, 0, BatchStatus::kUnanswered, 3},
      {"sent once only", 99, 1, BatchStatus::kUnanswered, 1},
  };
  std::vector<BatchRequest> requests;
  // Module i + 1 stays silent for the case's number of sends and answers after that; its request
  // carries the case's `maxSends`.
  for (std::uint8_t i = 0; i < std::size(cases); ++i) {
    modules.Add(Mac(i + 1), Marked(i), {cases[i].silentSends});
    requests.push_back(Read(i + 1, i, cases[i].maxSends));
  }
  const ListClient c = RunAll(requests, Settings());
  for (std::uint8_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    const BatchResult& r = c.results.at(i);
    EXPECT_EQ(r.status, k.status) << k.what;
    EXPECT_EQ(r.sends, k.sends) << k.what;
    // The module heard exactly as many requests as the result says were sent.
    EXPECT_EQ(modules.Requests(Mac(i + 1)).size(), static_cast<std::size_t>(k.sends)) << k.what;
    for (const ModulePacket& p : modules.Requests(Mac(i + 1))) {
      EXPECT_EQ(p, requests[i].packet) << k.what << ": a retry sends the same bytes";
    }
  }
  // One retry for one lost send, two for two lost, two for the fully silent case, and none when
  // sent once only: 0 + 1 + 2 + 2 = 5.
  EXPECT_EQ(stats.retries, 0u + 1 + 2 + 2);
  // Only the silent case and the sent-once case go unanswered.
  EXPECT_EQ(stats.unanswered, 2u);
}

// A cut-short answer is still the module's answer: the engine hands it on with its size, and the
// operation decides.
TEST_F(BatchExchangeTest, CutShortAnswerIsHandedOnWithItsSize) {
  // Each module answers its read cut to the given size. The size also serves as its MAC's last
  // byte and as its tag.
  for (std::size_t size : {24u, 65u, 66u}) {
    const auto last = static_cast<std::uint8_t>(size);
    test::FakeBehaviour b;
    b.readSize = size;
    modules.Add(Mac(last), Marked(1), b);
  }
  const ListClient c = RunAll({Read(24, 24), Read(65, 65), Read(66, 66)}, Settings());
  for (std::uint64_t size : {24u, 65u, 66u}) {
    // A short answer still counts as answered; only its size tells the caller it was cut.
    EXPECT_EQ(c.results.at(size).status, BatchStatus::kAnswered);
    EXPECT_EQ(c.results.at(size).reply.size, size);
  }
}

// Every module holds its answer back for a while: until the first answers arrive, the engine may
// only have the bound's number of requests out.
TEST_F(BatchExchangeTest, NoMoreThanTheBoundIsOutstanding) {
  // With 12 modules and a bound of 4, at most 4 requests may be out during the hold.
  constexpr std::size_t kBound = 4;
  constexpr auto kHold = 400ms;
  std::mutex mutex;
  std::optional<std::chrono::steady_clock::time_point> first;
  std::size_t heardWhileHeld = 0;
  std::vector<BatchRequest> requests;
  for (std::uint8_t i = 1; i <= 12; ++i) {
    // Each module notes when the first request arrived and counts the requests heard in the first
    // half of the hold. It answers only after the full hold, so no slot frees before then.
    modules.Add(Mac(i), Marked(i), {}, [&, i](const ModulePacket&, int) {
      std::lock_guard lock(mutex);
      const auto now = std::chrono::steady_clock::now();
      if (!first) first = now;
      if (now < *first + kHold / 2) ++heardWhileHeld;
      return std::vector<Scheduled>{
          {kHold, test::Bytes(ReplyFrom(Mac(i), CMD_GET_CONFIG | REPLY_BIT))}};
    });
    requests.push_back(Read(i, i));
  }
  BatchSettings s = Settings();
  s.maxOutstanding = kBound;
  // A 5 s attempt timeout keeps retries from adding sends during the hold.
  s.attemptTimeout = 5s;
  const ListClient c = RunAll(requests, s);
  EXPECT_EQ(c.results.size(), 12u);
  for (const auto& [tag, r] : c.results) EXPECT_EQ(r.status, BatchStatus::kAnswered);
  // Exactly the bound was heard before any answer, neither fewer nor more.
  EXPECT_EQ(heardWhileHeld, kBound);
  EXPECT_EQ(stats.mostOutstanding, kBound);
}

// A request sent twice may draw two answers. The late one must not be taken for the answer to the
// next request of the same kind: that request waits until the late answer can no longer come.
TEST_F(BatchExchangeTest, LateAnswerToARetriedRequestIsNotTakenForTheNextOne) {
  // `nth` counts the sends this module has heard, and each answer carries it in its body byte.
  // Send 1 goes out at 0 and is answered at 300 ms. Its retry, send 2, goes out at the 200 ms
  // timeout and is answered at once. If request 2 went out straight after that, the late answer at
  // 300 ms would be taken for it instead of its own answer, 150 ms later, carrying 3.
  modules.Add(Mac(1), {}, {}, [](const ModulePacket&, int nth) {
    ModulePacket answer = ReplyFrom(Mac(1), CMD_GET_CONFIG | REPLY_BIT);
    answer.bytes[offset::kBody] = static_cast<std::uint8_t>(nth);
    // The first send is answered only after the retry has been answered.
    const auto delay = nth == 1 ? 300ms : nth == 2 ? 0ms : 150ms;
    return std::vector<Scheduled>{{delay, test::Bytes(answer)}};
  });
  BatchSettings s = Settings();
  s.attemptTimeout = 200ms;
  // Two reads of the same MAC, in order.
  const ListClient c = RunAll({Read(1, 1), Read(1, 2)}, s);
  ASSERT_EQ(c.results.at(1).status, BatchStatus::kAnswered);
  EXPECT_EQ(c.results.at(1).sends, 2);
  // The first request takes the answer to its retry, not the late one.
  EXPECT_EQ(c.results.at(1).reply.packet.bytes[offset::kBody], 2);
  ASSERT_EQ(c.results.at(2).status, BatchStatus::kAnswered);
  EXPECT_EQ(c.results.at(2).reply.packet.bytes[offset::kBody], 3)
      << "the second request took the late answer to the first";
}

// A listening request: one answer, or answers alike, come back after the listening time; a second
// answer that differs comes back with the first at once. Listening holds no place in the bound.
TEST_F(BatchExchangeTest, ListeningRequestsHandOnASecondDifferentAnswer) {
  // Module 1 answers once, module 2 answers each read twice alike, module 3 has a twin with a
  // different block, and module 4 has a twin with the same block on its own socket.
  const Block other = Marked(9);
  modules.Add(Mac(1), Marked(1));
  modules.Add(Mac(2), Marked(2), {.readsAnsweredTwice = true});
  modules.Add(Mac(3), Marked(3), {.twinBlock = other});
  modules.Add(Mac(4), Marked(4), {.twinBlock = Marked(4), .twinFromOwnSocket = true});
  std::vector<BatchRequest> requests;
  for (std::uint8_t i = 1; i <= 4; ++i) {
    BatchRequest r = Read(i, i);
    // A listening request keeps collecting answers for the attempt timeout instead of ending at
    // the first one.
    r.listen = true;
    requests.push_back(r);
  }
  BatchSettings s = Settings();
  // A bound of 1 means that if listening held a place, only one read would be heard before the
  // first listening time ended.
  s.maxOutstanding = 1;
  s.attemptTimeout = 300ms;
  // How many reads the modules had heard when the first listening time ended.
  struct Client : ListClient {
    Client(std::vector<BatchRequest> r, FakeModules& m) : ListClient(std::move(r)), modules(m) {}
    void OnResult(const BatchResult& result) override {
      // Counts once, at the first result without a conflicting answer, which comes only when a
      // listening time ends.
      if (!result.conflicting && heardFirst == 0) {
        for (std::uint8_t i = 1; i <= 4; ++i) heardFirst += modules.Requests(Mac(i)).size();
      }
      ListClient::OnResult(result);
    }
    FakeModules& modules;
    std::size_t heardFirst = 0;
  };
  modules.Start();
  BatchExchange batch({test::LoopbackAdapter(), modules.replyPort(), modules.port()}, s);
  ASSERT_FALSE(batch.Open().has_value());
  Client c(requests, modules);
  EXPECT_EQ(batch.Run(c, stop), 0);
  modules.Stop();
  EXPECT_EQ(c.heardFirst, 4u) << "a listening request holds no place in the bound";
  for (std::uint8_t i = 1; i <= 4; ++i) {
    const BatchResult& r = c.results.at(i);
    ASSERT_EQ(r.status, BatchStatus::kAnswered) << int(i);
    EXPECT_EQ(r.reply.packet.bytes[offset::kBody], i) << "the first answer is the reply";
    // Only modules 3 and 4 have a second answer that differs, as a block or as a sender.
    EXPECT_EQ(r.conflicting.has_value(), i >= 3) << int(i);
    EXPECT_EQ(r.sends, 1);
  }
  EXPECT_EQ(c.results.at(3).conflicting->packet.bytes[offset::kBody], 9);
  // Module 4's two answers match byte for byte, but came from different ports.
  EXPECT_NE(c.results.at(4).conflicting->fromPort, c.results.at(4).reply.fromPort);
}

// Five silent modules with a 30 s timeout; `stop` is set after 50 ms from another thread.
TEST_F(BatchExchangeTest, StopEndsEveryRequestPromptly) {
  std::vector<BatchRequest> requests;
  for (std::uint8_t i = 1; i <= 5; ++i) {
    modules.Add(Mac(i), {}, {.silent = true});
    requests.push_back(Read(i, i));
  }
  modules.Start();
  BatchSettings s = Settings();
  s.attemptTimeout = 30s;
  BatchExchange batch({test::LoopbackAdapter(), modules.replyPort(), modules.port()}, s);
  ASSERT_FALSE(batch.Open().has_value());
  ListClient client(requests);
  std::thread stopper([this] {
    std::this_thread::sleep_for(50ms);
    stop = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(batch.Run(client, stop), 0);
  stopper.join();
  // Far below the 30 s a silent module would otherwise take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // Every request gets a result, even the ones stopped before they were answered.
  ASSERT_EQ(client.results.size(), 5u);
  // Each request ends as stopped, not as unanswered.
  for (const auto& [tag, r] : client.results) EXPECT_EQ(r.status, BatchStatus::kStopped);
}

TEST_F(BatchExchangeTest, BindFailureNamesTheStepAndError) {
  UdpSocket holder;
  // Bound to port 0 so the system picks a free port. That port is then given to the batch, whose
  // Open must fail at the bind step.
  holder.Open();
  holder.Bind(test::LoopbackAdapter(), 0);
  // The batch is built without settings here.
  BatchExchange batch({test::LoopbackAdapter(), holder.LocalPort(), modules.port()});
  const auto failure = batch.Open();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->step, SocketFailure::Step::kBind);
  EXPECT_EQ(failure->error, AddressInUseError());
}

TEST(SendPacerTest, KeepsTheRateAfterTheBurst) {
  using Clock = SendPacer::Clock;
  const Clock::time_point t0{};
  SendPacer pacer(1000, 3, t0);  // one send a millisecond, three back to back
  // The burst allows three sends at t0.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(pacer.TryTake(t0)) << "burst send " << i;
  EXPECT_FALSE(pacer.TryTake(t0));
  // The next token is one millisecond away at a rate of 1000 per second.
  EXPECT_EQ(pacer.Wait(t0), std::chrono::milliseconds(1));
  EXPECT_FALSE(pacer.TryTake(t0 + 500us));
  // One token has come back by t0 + 1 ms, and taking it empties the pacer again.
  EXPECT_TRUE(pacer.TryTake(t0 + 1ms));
  EXPECT_FALSE(pacer.TryTake(t0 + 1ms));
  // A long pause refills no more than the burst.
  const Clock::time_point later = t0 + 10s;
  // Ten seconds of pause would be ten thousand tokens, but the pacer holds only the burst of
  // three.
  int sent = 0;
  while (pacer.TryTake(later)) ++sent;
  EXPECT_EQ(sent, 3);
  // One millisecond after the pacer was drained, a token has come back, so there is no wait.
  EXPECT_EQ(pacer.Wait(later + 1ms), Clock::duration::zero());
}

}  // namespace
}  // namespace nw
