// The operations with their typed results, against a peer socket on loopback that plays the
// module: the rows a search finds, the configuration read, the echo verdict, the reset's
// confirmation, and one Outcome for each.
#include "operations/addressed_commands.h"

#include <gtest/gtest.h>

#include "operations/search.h"
#include "protocol/task_queue.h"
#include "support/loopback.h"
#include "support/packets.h"

namespace nw {
namespace {

using namespace std::chrono_literals;

// Serves as the context's timeout and also as how long the cannot-start test waits for a second
// datagram that must not come.
constexpr auto kTimeout = 40ms;
// Every addressed request in these tests goes to this MAC, and a read's result must report it
// back, even when the read fails.
const MacAddress kMac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
// These values are encoded into each scripted configuration answer, so a successful read must
// decode to exactly these values and re-encode to the same block.
const ModuleParams kParams{.name = "Boiler",
                           .mode = 2,
                           .ip = 0x0A000007,
                           .mask = 0xFF000000,
                           .gateway = 0x0A000001,
                           .port = 502,
                           .targetIp = 0x0A000002,
                           .targetPort = 9};

// How the peer answers a request: nothing (silence) or these datagrams.
using Answer = std::function<std::vector<ModulePacket>(const ModulePacket& request)>;

// Sends no datagram back. The operation then runs out its timeout, which gives kNoAnswer for a
// search, read or write, and an unconfirmed kCompleted for a reset.
std::vector<ModulePacket> Silent(const ModulePacket&) { return {}; }

// Copies the request whole and sets only the reply bit on its command. The reply therefore carries
// the request's MAC and body, and every scripted answer starts from it.
ModulePacket ReplyTo(const ModulePacket& request) {
  ModulePacket reply = request;
  reply.bytes[offset::kCommand] = request.command() | REPLY_BIT;
  return reply;
}

// A single exact echo of the request. It is the correct answer to a write, and it confirms a
// reset.
std::vector<ModulePacket> Echo(const ModulePacket& request) { return {ReplyTo(request)}; }

// Builds a reply to the read with the given length byte and kParams as its body. With kParamsSize
// the read completes; with 40 the same body is judged kFailed.
std::vector<ModulePacket> Configuration(const ModulePacket& request, std::uint8_t length) {
  ModulePacket reply = ReplyTo(request);
  reply.bytes[offset::kLength] = length;
  EncodeModuleParams(kParams, reply);
  return {reply};
}

// Each test drives one ExchangeContext whose work only runs when the test runs `queue`. The
// LoopbackPeer plays the module at the device port.
class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The adapter must be set before the ports are stored. The operations bind `localPort` on it,
    // and the peer sends its answers there.
    context.adapter = test::LoopbackAdapter();
    // The device port is the peer's port, so every request the context sends reaches the peer.
    ASSERT_TRUE(StoreCommPorts(context, peer.port(), localPort));
  }

  // Plays the module for the request that went out, then runs the queue until `ended`.
  ModulePacket Play(const Answer& answer, const bool& ended) {
    // Waits up to 2 s for the request. If none comes, the failed expectation plus the empty packet
    // returned below also make the caller's comparison fail.
    auto request = peer.Receive(2s);
    EXPECT_TRUE(request.has_value()) << "no request reached the peer";
    if (!request) return {};
    // Answers go to `localPort`, where the operation's socket listens.
    for (const ModulePacket& p : answer(request->packet)) peer.Broadcast(p, localPort);
    // Callbacks are posted tasks, so `ended` only turns true while RunUntil runs the queue.
    EXPECT_TRUE(queue.RunUntil([&] { return ended; }, 5s));
    // Once an operation has reported, the context must be idle and its socket closed, so the next
    // case in the loop can start on the same context.
    EXPECT_FALSE(context.busy());
    EXPECT_FALSE(context.SocketOpen());
    return request->packet;
  }

  // Holds the tasks the context posts, so timeouts and callbacks run on the test thread, one at a
  // time.
  TaskQueue queue;
  test::LoopbackPeer peer;
  // Chosen free so the operation's bind succeeds; the cannot-start test occupies it on purpose.
  std::uint16_t localPort = test::FreeLoopbackPort();
  // The context hands every task it wants run to the queue; `{kTimeout, 3}` is its second
  // constructor argument.
  ExchangeContext context{[this](std::function<void()> task) { queue.Post(std::move(task)); },
                          {kTimeout, 3}};
};

TEST_F(OperationsTest, CommPortsAreTheLow16BitsAndNeitherMayBeZero) {
  // For each pair of ports: whether StoreCommPorts accepts them, and what the context holds
  // afterwards.
  const struct {
    std::uint32_t device, local;
    bool valid;
    std::uint16_t devicePort, localPort;
  } cases[] = {{50000, 60000, true, 50000, 60000},
               {0, 60000, false, 0, 60000},
               {50000, 0, false, 50000, 0},
               {0x10000, 1, false, 0, 1},
               {0x10001, 0x1FFFF, true, 1, 0xFFFF}};
  // The values are stored truncated even when rejected. For example, 0x10000 keeps only its low 16
  // bits, 0, and is refused, while 0x10001 becomes 1 and 0x1FFFF becomes 0xFFFF, both accepted.
  for (const auto& c : cases) {
    EXPECT_EQ(StoreCommPorts(context, c.device, c.local), c.valid) << c.device << "/" << c.local;
    EXPECT_EQ(context.devicePort, c.devicePort);
    EXPECT_EQ(context.localPort, c.localPort);
  }
}

TEST_F(OperationsTest, SearchFindsEveryAnswerAndEndsCompletedOrWithoutAnswer) {
  const struct {
    const char* what;
    Answer answer;
    std::vector<std::uint8_t> found;  // last MAC byte of each module found, in order
    OutcomeCode outcome;
  } cases[] = {
      {"two answers",
       [](const ModulePacket&) {
         // Two search answers whose MACs end in 1 and 2; the rows must arrive in that order.
         return std::vector<ModulePacket>{test::SearchAnswerPacket(1, "10.0.0.1", "A"),
                                          test::SearchAnswerPacket(2, "10.0.0.2", "B")};
       },
       {1, 2},
       OutcomeCode::kCompleted},
      {"silence", Silent, {}, OutcomeCode::kNoAnswer},
      {"only other codes",
       [](const ModulePacket& r) {
         // A reply with the read's reply code instead of the search's is not a module found, so
         // the search ends as if nobody answered.
         auto replies = Echo(r);
         replies[0].bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
         return replies;
       },
       {},
       OutcomeCode::kNoAnswer},
  };
  // All cases share one context, so each case also checks that the previous search left it able to
  // start again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FoundModule> found;
    std::optional<Outcome> done;
    bool ended = false;
    SearchEvents events;
    // Rows may come in several batches and are appended in order. None may arrive after `done`.
    events.found = [&](std::vector<FoundModule>&& batch) {
      EXPECT_FALSE(done.has_value()) << "rows after the end";
      found.insert(found.end(), batch.begin(), batch.end());
    };
    events.done = [&](const Outcome& o) {
      done = o;
      ended = true;
    };
    // StartSearch only starts the search and reports kStarted; rows and the end come later,
    // through the queue.
    ASSERT_EQ(StartSearch(context, std::move(events)), Outcome{OutcomeCode::kStarted});
    // The request that went out must be a plain search request.
    EXPECT_EQ(Play(c.answer, ended), BuildRequest(CMD_SEARCH));
    std::vector<std::uint8_t> macs;
    // Only the last MAC byte is compared, since SearchAnswerPacket was given just that byte.
    for (const FoundModule& m : found) macs.push_back(m.mac[5]);
    EXPECT_EQ(macs, c.found);
    EXPECT_EQ(done, Outcome{c.outcome});
  }
}

TEST_F(OperationsTest, ReadGivesTheConfigurationOrWhyNot) {
  const struct {
    const char* what;
    Answer answer;
    OutcomeCode outcome;
    bool config;
  } cases[] = {
      {"answer", [](const ModulePacket& r) { return Configuration(r, kParamsSize); },
       OutcomeCode::kCompleted, true},
      {"length 40", [](const ModulePacket& r) { return Configuration(r, 40); },
       OutcomeCode::kFailed, false},
      {"another module's answer",
       [](const ModulePacket& r) {
         // Flipping the low bit of the first MAC byte makes this a different module's answer. It
         // is ignored, so the read ends with no answer.
         auto replies = Configuration(r, kParamsSize);
         replies[0].bytes[offset::kMac] ^= 1;
         return replies;
       },
       OutcomeCode::kNoAnswer, false},
      {"silence", Silent, OutcomeCode::kNoAnswer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled by the callback, so the test can tell a missing report from a wrong one.
    std::optional<ReadResult> result;
    bool ended = false;
    ASSERT_EQ(StartRead(context, kMac,
                        [&](const ReadResult& r) {
                          // A result handler may start the next operation, which needs an idle
                          // context.
                          EXPECT_FALSE(context.busy()) << "results come once the context is idle";
                          result = r;
                          ended = true;
                        }),
              Outcome{OutcomeCode::kStarted});
    // A read is a GET_CONFIG request addressed to kMac.
    EXPECT_EQ(Play(c.answer, ended), BuildRequest(CMD_GET_CONFIG, kMac));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, Outcome{c.outcome});
    EXPECT_EQ(result->mac, kMac);
    ASSERT_EQ(result->config.has_value(), c.config);
    if (c.config) {
      // The decoded params and the raw block are checked separately, so an error in either
      // decoding or encoding shows.
      EXPECT_EQ(result->config->params, kParams);
      EXPECT_EQ(result->config->block, EncodeParamsBlock(kParams));
    }
  }
}

TEST_F(OperationsTest, WriteSendsTheBlockAndJudgesTheEcho) {
  ParamsBlock block = EncodeParamsBlock(kParams);
  // The block is written and judged as given, so a byte the encoder never sets must survive as it
  // is. Subtracting offset::kBody turns the packet offset into an index within the block.
  block[offset::kWorkMode - offset::kBody] = 7;  // kept as it is, whatever it means
  const struct {
    const char* what;
    Answer answer;
    OutcomeCode outcome;
  } cases[] = {
      {"echo", Echo, OutcomeCode::kCompleted},
      {"altered echo",
       [](const ModulePacket& r) {
         // One flipped bit in the echoed name is enough to judge the write kFailed.
         auto replies = Echo(r);
         replies[0].bytes[offset::kName] ^= 1;
         return replies;
       },
       OutcomeCode::kFailed},
      {"silence", Silent, OutcomeCode::kNoAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<WriteResult> result;
    bool ended = false;
    ASSERT_EQ(StartWrite(context, kMac, block,
                         [&](const WriteResult& r) {
                           result = r;
                           ended = true;
                         }),
              Outcome{OutcomeCode::kStarted});
    // The write request must be built from kMac and the unaltered block.
    EXPECT_EQ(Play(c.answer, ended), BuildWriteRequest(kMac, block));
    ASSERT_TRUE(result.has_value());
    // This is the only check per case, since a WriteResult's other contents are not looked at
    // here.
    EXPECT_EQ(result->outcome, Outcome{c.outcome});
  }
}

TEST_F(OperationsTest, AResetNobodyAnsweredIsDoneButUnconfirmed) {
  const struct {
    const char* what;
    Answer answer;
    OutcomeCode outcome;
    bool confirmed;
  } cases[] = {
      {"answer", Echo, OutcomeCode::kCompleted, true},
      {"silence", Silent, OutcomeCode::kCompleted, false},
      {"another code",
       [](const ModulePacket& r) {
         // A reply with the search code ends the reset as kAborted, not as an unconfirmed
         // completion.
         auto replies = Echo(r);
         replies[0].bytes[offset::kCommand] = CMD_SEARCH | REPLY_BIT;
         return replies;
       },
       OutcomeCode::kAborted, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ResetResult> result;
    bool ended = false;
    ASSERT_EQ(StartReset(context, kMac,
                         [&](const ResetResult& r) {
                           result = r;
                           ended = true;
                         }),
              Outcome{OutcomeCode::kStarted});
    EXPECT_EQ(Play(c.answer, ended), BuildRequest(CMD_RESET, kMac));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, Outcome{c.outcome});
    // Silence and a wrong answer both leave the reset unconfirmed; only the echo confirms it.
    EXPECT_EQ(result->confirmed, c.confirmed);
  }
}

TEST_F(OperationsTest, AnOperationThatCannotStartSaysWhyAndNeverCallsBack) {
  bool called = false;
  // Binding `localPort` first makes the reset's own bind fail, and its Outcome carries the
  // address-in-use error.
  UdpSocket holder;
  ASSERT_EQ(holder.Open(), 0);
  ASSERT_EQ(holder.Bind(test::LoopbackAdapter(), localPort), 0);
  EXPECT_EQ(StartReset(context, kMac, [&](const ResetResult&) { called = true; }),
            (Outcome{OutcomeCode::kBindError, AddressInUseError()}));
  // A start that fails must leave the context idle and never call back.
  EXPECT_FALSE(context.busy());
  // Closing releases the port, so the search below can bind it.
  holder.Close();

  // The search is started with empty events; it only keeps the context busy here.
  ASSERT_EQ(StartSearch(context, {}), Outcome{OutcomeCode::kStarted});
  // While the search runs, a second operation is refused with kBusy instead of waiting.
  EXPECT_EQ(StartRead(context, kMac, [&](const ReadResult&) { called = true; }),
            Outcome{OutcomeCode::kBusy});
  // The first datagram the peer sees is the search, proving the refused reset sent nothing.
  const auto first = peer.Receive(2s);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->packet, BuildRequest(CMD_SEARCH)) << "the failed reset sent nothing";
  // The peer never answers, so the search ends when it times out.
  EXPECT_TRUE(queue.RunUntil([&] { return !context.busy(); }, 5s));
  // Drains anything still posted, so a late callback from either refused operation would set
  // `called`.
  queue.RunPending();
  EXPECT_FALSE(called);
  // Waits one more timeout to prove the refused read never went out either.
  EXPECT_FALSE(peer.Receive(kTimeout).has_value()) << "only the search went out";
}

}  // namespace
}  // namespace nw
