// The exchange engine on its own: a request broadcast on loopback, a small client that answers
// each datagram from a script, and the typed end of the exchange.
#include "protocol/exchange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "dialog/main_dlg_presenter.h"
#include "protocol/task_queue.h"
#include "support/loopback.h"
#include "support/packets.h"

namespace nw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives the exchange engine against a loopback peer. OpenExchangeSocket binds the socket, and
// StartExchange sends the request and starts a worker. The worker's tasks go through the poster
// onto a TaskQueue, which the test drains with RunUntil or RunPending. ScriptedClient answers the
// datagrams given to HandleReply from a script, and its TakeUpdates and Finish tasks write into
// Record. The tests cover default timing, silence, the tap, how handler results end each command,
// foreign and oversized datagrams, a taken port, and Detach.
constexpr auto kTimeout = 40ms;
const MacAddress kMac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

// What the client and the tap saw. Written on the worker, read on the test's thread once the
// exchange has ended (the queue hands the last task over under its lock).
struct Record {
  std::vector<ReceivedDatagram> handled;  // datagrams given to HandleReply
  std::size_t updatesTaken = 0;           // datagrams handed over by TakeUpdates tasks
  std::optional<ExchangeResult> end;      // set by the task Finish returned
  bool idleWhenFinished = false;          // the context was idle when that task ran
  std::mutex tapMutex;
  std::vector<std::pair<bool, ReceivedDatagram>> tapped;
};

// Answers the n-th datagram with results[n] (REPLY_DONE past the end of the list).
class ScriptedClient : public ExchangeClient {
 public:
  ScriptedClient(std::vector<int> results, Record& record, ExchangeContext& context)
      : results_(std::move(results)), record_(record), context_(context) {}

  // n is read before push_back so the first datagram gets results[0]; gathered_ counts the
  // datagrams handled since the last TakeUpdates.
  int HandleReply(const ModulePacket& /*request*/, const ReceivedDatagram& reply) override {
    const std::size_t n = record_.handled.size();
    record_.handled.push_back(reply);
    ++gathered_;
    return n < results_.size() ? results_[n] : REPLY_DONE;
  }
  std::function<void()> TakeUpdates() override {
    // With nothing gathered it returns an empty function, meaning no task; otherwise it resets the
    // count to zero and the task adds the old count to updatesTaken when it runs.
    if (gathered_ == 0) return {};
    return [&record = record_, n = std::exchange(gathered_, 0)] { record.updatesTaken += n; };
  }
  std::function<void()> Finish(const ExchangeResult& result) override {
    // The task copies the result and checks idleness only when it runs, not when Finish is called,
    // so a true idleWhenFinished shows the engine cleared busy() and the request before that task
    // ran.
    return [&record = record_, &context = context_, result] {
      record.end = result;
      record.idleWhenFinished = !context.busy() && context.request.IsZero();
    };
  }

 private:
  const std::vector<int> results_;
  Record& record_;
  ExchangeContext& context_;
  std::size_t gathered_ = 0;
};

// A module datagram with the magic, this command and a marker that tells datagrams apart.
ModulePacket Answer(std::uint8_t command, std::uint8_t marker) {
  // Starts from a search request so the magic and layout are right, then sets the command and MAC;
  // byte 100 is only a marker that HandledMarkers reads back.
  ModulePacket p = BuildRequest(CMD_SEARCH);
  p.bytes[offset::kCommand] = command;
  std::copy(kMac.begin(), kMac.end(), p.bytes.begin() + offset::kMac);
  p.bytes[100] = marker;
  return p;
}

class ExchangeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(context); }

  // Aims a context at the loopback adapter and the peer's port from the free local port, and
  // records each datagram the tap sees under tapMutex, which tests also lock before reading the
  // list.
  void Prepare(ExchangeContext& c) {
    c.adapter = test::LoopbackAdapter();
    c.devicePort = peer.port();
    c.localPort = localPort;
    c.tap = [this](bool outgoing, const ReceivedDatagram& d) {
      std::lock_guard lock(record.tapMutex);
      record.tapped.emplace_back(outgoing, d);
    };
  }

  void Start(ExchangeContext& c, const ModulePacket& request, std::vector<int> results = {}) {
    // The socket must be open before StartExchange. The request is placed on the context first,
    // and a zero return means the exchange has started and busy() is true.
    const std::optional<SocketFailure> failure = OpenExchangeSocket(c);
    ASSERT_FALSE(failure.has_value()) << "socket step failed: " << failure->error;
    c.request = request;
    ASSERT_EQ(StartExchange(c, std::make_unique<ScriptedClient>(std::move(results), record, c)), 0);
    EXPECT_TRUE(c.busy());
  }

  bool Finish(std::chrono::milliseconds limit = 5s) {
    // Runs queued tasks on this thread until the Finish task has set record.end or the limit
    // passes; false means the end was never posted in time.
    return queue.RunUntil([this] { return record.end.has_value(); }, limit);
  }

  // The request as the peer received it.
  ModulePacket ReceivedRequest() {
    auto d = peer.Receive(2s);
    EXPECT_TRUE(d.has_value()) << "no request reached the peer";
    // When nothing arrived, an all-zero packet is returned so the test can go on after the failed
    // expectation.
    return d ? d->packet : ModulePacket{};
  }

  std::vector<std::uint8_t> HandledMarkers() const {
    std::vector<std::uint8_t> markers;
    for (const ReceivedDatagram& d : record.handled) markers.push_back(d.packet.bytes[100]);
    return markers;
  }

  TaskQueue queue;
  Record record;
  test::LoopbackPeer peer;
  std::uint16_t localPort = test::FreeLoopbackPort();
  // Worker tasks are posted to the queue, so the update and end tasks run on the test thread when
  // it drains the queue; timing is kTimeout with three extra waits.
  ExchangeContext context{[this](std::function<void()> task) { queue.Post(std::move(task)); },
                          {kTimeout, 3}};
};

// The timing every front end gets unless a test shortens it: a silent exchange ends after one
// receive timeout of 1000 ms and three further silent waits, about four seconds.
TEST(ExchangeTimingTest, DefaultsAreOneSecondAndThreeFurtherWaits) {
  const ExchangeTiming timing;
  EXPECT_EQ(timing.receiveTimeout, std::chrono::milliseconds(1000));
  EXPECT_EQ(timing.extraWaits, 3);
  // The presenter's environment carries its own timing, and it must equal the defaults.
  const PresenterEnvironment window;  // what both windows run with
  EXPECT_EQ(window.timing.receiveTimeout, std::chrono::milliseconds(1000));
  EXPECT_EQ(window.timing.extraWaits, 3);
}

TEST_F(ExchangeEngineTest, SilenceEndsItAfterTheReceiveTimeoutPassedOneAndExtraWaitsTimes) {
  // Each pass builds its own context with the given extra waits: with 0 one timeout must pass,
  // with 3 four must.
  for (const int extraWaits : {0, 3}) {
    SCOPED_TRACE(extraWaits);
    record.end.reset();
    ExchangeContext c([this](std::function<void()> task) { queue.Post(std::move(task)); },
                      {kTimeout, extraWaits});
    Prepare(c);
    const auto start = Clock::now();
    Start(c, BuildRequest(CMD_SEARCH));
    EXPECT_EQ(ReceivedRequest(), BuildRequest(CMD_SEARCH));
    ASSERT_TRUE(Finish());
    // Each wait may end up to a millisecond early: the engine counts whole milliseconds.
    EXPECT_GE(Clock::now() - start, (extraWaits + 1) * (kTimeout - 1ms));
    EXPECT_EQ(record.end->end, ExchangeEnd::kSilence);
    EXPECT_EQ(record.end->error, 0);
    EXPECT_TRUE(record.idleWhenFinished) << "the last task runs once the context is idle";
    // The engine has closed the socket by the time its end is seen.
    EXPECT_FALSE(c.SocketOpen());
    EXPECT_TRUE(record.handled.empty());
  }
}

TEST_F(ExchangeEngineTest, TheTapSeesTheRequestGoOut) {
  const ModulePacket request = BuildRequest(CMD_GET_CONFIG, kMac);
  Start(context, request);
  ReceivedRequest();
  ASSERT_TRUE(Finish());
  std::lock_guard lock(record.tapMutex);
  ASSERT_FALSE(record.tapped.empty());
  EXPECT_TRUE(record.tapped[0].first);
  EXPECT_EQ(record.tapped[0].second.packet, request);
  EXPECT_EQ(record.tapped[0].second.size, kPacketSize);
  EXPECT_EQ(record.tapped[0].second.fromIp, 0xFFFFFFFFu);
  EXPECT_EQ(record.tapped[0].second.fromPort, peer.port());
}

// Three answers arrive in turn; what the client returns for each decides the end.
TEST_F(ExchangeEngineTest, WhatTheHandlerReturnsDecidesTheEnd) {
  const struct {
    const char* what;
    Command command;
    std::vector<int> results;
    ExchangeEnd end;
    std::vector<std::uint8_t> handled;
  } cases[] = {
      {"a search keeps listening after each answer",
       CMD_SEARCH,
       {REPLY_DONE, REPLY_DONE, REPLY_DONE},
       ExchangeEnd::kSilence,
       {1, 2, 3}},
      {"a search ends at an abort",
       CMD_SEARCH,
       {REPLY_IGNORED, REPLY_ABORT},
       ExchangeEnd::kAborted,
       {1, 2}},
      {"a read ends at its answer",
       CMD_GET_CONFIG,
       {REPLY_IGNORED, REPLY_DONE},
       ExchangeEnd::kAnswered,
       {1, 2}},
      {"a read that hears nothing of its own",
       CMD_GET_CONFIG,
       {REPLY_IGNORED, REPLY_IGNORED, REPLY_IGNORED},
       ExchangeEnd::kSilence,
       {1, 2, 3}},
      {"a write ends at its first answer",
       CMD_SET_CONFIG,
       {REPLY_DONE},
       ExchangeEnd::kAnswered,
       {1}},
      {"a reset ends at an abort", CMD_RESET, {REPLY_ABORT}, ExchangeEnd::kAborted, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    record.handled.clear();
    record.end.reset();
    record.updatesTaken = 0;
    const ModulePacket request = BuildRequest(c.command, kMac);
    Start(context, request, c.results);
    ReceivedRequest();
    // Three answers go back with the reply bit set and markers 1 to 3; handled shows which of them
    // reached the client before the end, so an abort on the second leaves the third unhandled.
    for (std::uint8_t marker = 1; marker <= 3; ++marker) {
      peer.Broadcast(Answer(c.command | REPLY_BIT, marker), localPort);
    }
    ASSERT_TRUE(Finish());
    EXPECT_EQ(record.end->end, c.end);
    EXPECT_EQ(HandledMarkers(), c.handled);
    // Equal counts show that the update tasks hand over every handled datagram before the end.
    EXPECT_EQ(record.updatesTaken, c.handled.size()) << "every handled datagram is handed over";
    EXPECT_TRUE(record.idleWhenFinished);
    EXPECT_FALSE(context.SocketOpen());
  }
}

TEST_F(ExchangeEngineTest, ForeignAndOversizedDatagramsNeverReachTheClient) {
  Start(context, BuildRequest(CMD_SEARCH));
  ReceivedRequest();
  // Four datagrams are sent: one with byte 13 overwritten, a 3-byte scrap, a 600-byte datagram
  // that starts with a valid answer, and a valid answer with marker 3; only the last may reach the
  // client.
  ModulePacket noMagic = Answer(CMD_SEARCH | REPLY_BIT, 1);
  noMagic.bytes[13] = 'X';
  const std::uint8_t tiny[3] = {'O', 'R', 'V'};
  std::vector<std::uint8_t> oversized(600, 0);
  std::memcpy(oversized.data(), Answer(CMD_SEARCH | REPLY_BIT, 2).bytes.data(), kPacketSize);
  peer.Broadcast(noMagic, localPort);
  peer.Broadcast(tiny, sizeof tiny, localPort);
  peer.Broadcast(oversized.data(), oversized.size(), localPort);
  peer.Broadcast(Answer(CMD_SEARCH | REPLY_BIT, 3), localPort);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(HandledMarkers(), std::vector<std::uint8_t>{3});
  EXPECT_EQ(record.end->end, ExchangeEnd::kSilence) << "an oversized datagram ends nothing";

  std::lock_guard lock(record.tapMutex);
  std::vector<std::size_t> sizes;
  std::vector<bool> truncated;
  for (const auto& [outgoing, d] : record.tapped) {
    if (outgoing) continue;
    sizes.push_back(d.size);
    truncated.push_back(d.truncated);
  }
  // The tap hears all four incoming datagrams in order. Only the oversized one is marked
  // truncated, and its size is the real length, above kPacketSize.
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[0], kPacketSize);
  EXPECT_EQ(sizes[1], 3u);
  EXPECT_GT(sizes[2], kPacketSize) << "the tap hears how long the datagram really was";
  EXPECT_EQ(truncated, (std::vector<bool>{false, false, true, false}));
}

TEST_F(ExchangeEngineTest, ForeignDatagramsKeepTheExchangeAliveUntilTheyStop) {
  constexpr auto timeout = 100ms;
  ExchangeContext alive([this](std::function<void()> task) { queue.Post(std::move(task)); },
                        {timeout, 3});
  Prepare(alive);
  const auto start = Clock::now();
  Start(alive, BuildRequest(CMD_SEARCH));
  ReceivedRequest();
  // Junk every half timeout for three times as long as four timeouts of silence.
  const auto junkFor = 12 * timeout;
  std::thread junk([&] {
    const std::uint8_t noise[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    while (Clock::now() - start < junkFor) {
      peer.Broadcast(noise, sizeof noise, localPort);
      std::this_thread::sleep_for(timeout / 2);
    }
  });
  // The junk thread is joined only after the end is seen, so lasted measures the exchange and not
  // the join.
  ASSERT_TRUE(Finish(10s));
  const auto lasted = Clock::now() - start;
  junk.join();
  // The exchange may end only after the junk stops, so it must last at least junkFor.
  EXPECT_GE(lasted, junkFor) << "the exchange ended while datagrams were still arriving";
  EXPECT_EQ(record.end->end, ExchangeEnd::kSilence);
  EXPECT_TRUE(record.handled.empty());
}

TEST_F(ExchangeEngineTest, ATakenPortFailsTheBindWithThePlatformsNumber) {
  // A second socket holds localPort, so the engine's bind fails with the platform's address-in-use
  // code, the socket stays closed and the context never becomes busy.
  UdpSocket holder;
  ASSERT_EQ(holder.Open(), 0);
  ASSERT_EQ(holder.Bind(test::LoopbackAdapter(), localPort), 0);
  const std::optional<SocketFailure> failure = OpenExchangeSocket(context);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->step, SocketFailure::Step::kBind);
  EXPECT_EQ(failure->error, AddressInUseError());
  EXPECT_FALSE(context.SocketOpen());
  EXPECT_FALSE(context.busy());
  // Three timeouts with nothing received at the peer show the failed bind sent no request.
  EXPECT_FALSE(peer.Receive(3 * kTimeout).has_value()) << "nothing may be sent";

  // Once the port is free, the same context opens and runs a normal exchange.
  holder.Close();
  Start(context, BuildRequest(CMD_SEARCH));  // the next exchange works
  ReceivedRequest();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(record.end->end, ExchangeEnd::kSilence);
}

TEST_F(ExchangeEngineTest, DetachStopsAWaitingWorkerAndDropsItsLastTask) {
  // A 5 s timeout keeps the worker waiting while Detach runs. Detach closes the socket, and the
  // tasks run afterwards must not include the end.
  ExchangeContext slow([this](std::function<void()> task) { queue.Post(std::move(task)); },
                       {5s, 3});
  Prepare(slow);
  Start(slow, BuildRequest(CMD_SEARCH));
  ReceivedRequest();
  slow.Detach();
  EXPECT_FALSE(slow.SocketOpen());
  queue.RunPending();
  EXPECT_FALSE(record.end.has_value()) << "a detached exchange still posted its end";
}

}  // namespace
}  // namespace nw
