// The exchange engine against a peer socket on the loopback adapter, with a short timeout.
#include "protocol/exchange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "operations/addressed_commands.h"
#include "operations/search.h"
#include "support/fake_window.h"
#include "support/loopback.h"
#include "support/packets.h"

namespace nw {
namespace {

using namespace std::chrono_literals;
using test::FakeWindow;
using test::LoopbackPeer;
using test::SearchAnswerPacket;

// The silence each wait of an exchange allows. Keeping it short lets the silent exchanges below
// end within the default limit of Finish.
constexpr auto kTimeout = 40ms;

// Members are built in the order they are declared. So window, peer and localPort all exist before
// context is constructed with a reference to window and reads nothing yet.
class ExchangeTest : public ::testing::Test {
 protected:
  // The operations read their ports from the window's boxes, as a user's entry would be read. The
  // device port is where the peer listens, and the local port is the free one the exchange binds.
  // The loopback adapter keeps every datagram on this machine.
  void SetUp() override {
    window.texts[IDC_DEVICE_PORT] = std::to_string(peer.port());
    window.texts[IDC_LOCAL_PORT] = std::to_string(localPort);
    context.adapter = test::LoopbackAdapter();
  }

  // Runs the window's queue until the exchange is over.
  bool Finish(std::chrono::milliseconds limit = 5s) {
    // RunUntil's result is passed on. Tests assert it, so an exchange still busy when the limit
    // runs out fails the test instead of hanging it.
    return window.queue.RunUntil([this] { return !context.busy(); }, limit);
  }

  ModulePacket ReceivedRequest() {
    // On no datagram within 2s, a non-fatal failure is recorded and a default packet is returned.
    // The caller's comparison then fails rather than dereferencing an empty optional.
    auto d = peer.Receive(2s);
    EXPECT_TRUE(d.has_value()) << "no request reached the peer";
    return d ? d->packet : ModulePacket{};
  }

  // This is the state every finished or refused exchange must leave: not busy, socket closed,
  // request zeroed, and both the control that started it and the adapter list enabled again.
  void ExpectIdle(ControlId reenabled) {
    EXPECT_FALSE(context.busy());
    EXPECT_FALSE(context.SocketOpen());
    EXPECT_TRUE(context.request.IsZero());
    EXPECT_TRUE(window.IsEnabled(reenabled));
    EXPECT_TRUE(window.IsEnabled(IDC_ADAPTER));
  }

  FakeWindow window;
  LoopbackPeer peer;
  std::uint16_t localPort = test::FreeLoopbackPort();
  ExchangeContext context{window, {kTimeout, 3}};
};

// Nobody answers the search. The status and disabled buttons are checked right after OnSearch,
// before the queue runs. The request must equal the bare search request, and the silent end
// reports a failed receive with no rows.
TEST_F(ExchangeTest, SilentSearchReportsReceiveFailed) {
  OnSearch(context);
  EXPECT_EQ(window.status(), "Operation status:Searching for devices...");
  EXPECT_FALSE(window.IsEnabled(IDC_SEARCH_MODULE));
  EXPECT_FALSE(window.IsEnabled(IDC_ADAPTER));
  const ModulePacket request = ReceivedRequest();
  EXPECT_EQ(request, BuildRequest(CMD_SEARCH));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(window.status(), "Operation status:Receive failed...");
  EXPECT_TRUE(window.rows.empty());
  ExpectIdle(IDC_SEARCH_MODULE);
}

TEST_F(ExchangeTest, SearchListsEveryAnswerInArrivalOrder) {
  // This stale row must be gone right after OnSearch returns, before any answer arrives.
  window.rows = {{"old", "1.1.1.1", "00:00:00:00:00:09"}};
  OnSearch(context);
  EXPECT_TRUE(window.rows.empty()) << "a search starts from an empty list";
  ReceivedRequest();
  peer.Broadcast(SearchAnswerPacket(1, "10.0.0.1", "Pump"), localPort);
  peer.Broadcast(SearchAnswerPacket(2, "", "No IP"), localPort);
  // All three answers become rows with no duplicate check, and an empty address field stays empty
  // text. The MAC text comes from the first argument, so answer 2 lists as 00:00:00:00:00:02.
  peer.Broadcast(SearchAnswerPacket(1, "10.0.0.1", "Pump"), localPort);  // answers twice
  ASSERT_TRUE(Finish());
  const std::vector<ModuleRow> expected = {{"Pump", "10.0.0.1", "00:00:00:00:00:01"},
                                           {"No IP", "", "00:00:00:00:00:02"},
                                           {"Pump", "10.0.0.1", "00:00:00:00:00:01"}};
  EXPECT_EQ(window.rows, expected);
  EXPECT_EQ(window.status(), "Operation status:Search device completed!");
  ExpectIdle(IDC_SEARCH_MODULE);
}

// Each datagram here is refused as a search answer. With no answer accepted, the search ends the
// same way as a silent one.
TEST_F(ExchangeTest, DatagramsWithoutTheAwaitedMagicOrCodeAddNoRow) {
  OnSearch(context);
  ReceivedRequest();
  ModulePacket noMagic = SearchAnswerPacket(1, "10.0.0.1", "A");
  noMagic.bytes[13] = 'X';
  ModulePacket readReply = SearchAnswerPacket(2, "10.0.0.2", "B");
  readReply.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  const std::uint8_t tiny[3] = {'O', 'R', 'V'};
  std::vector<std::uint8_t> oversized(600, 0);
  std::memcpy(oversized.data(), SearchAnswerPacket(3, "10.0.0.3", "C").bytes.data(), kPacketSize);
  peer.Broadcast(noMagic, localPort);
  peer.Broadcast(readReply, localPort);
  peer.Broadcast(tiny, sizeof tiny, localPort);
#ifndef _WIN32
  // On Windows such a datagram fails the receive instead (tests/windows/winsock_errors_test.cpp).
  peer.Broadcast(oversized.data(), oversized.size(), localPort);
#endif
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(window.rows.empty());
  EXPECT_EQ(window.status(), "Operation status:Receive failed...");
}

TEST_F(ExchangeTest, ForeignDatagramsKeepTheExchangeAliveUntilTheyStop) {
  constexpr auto timeout = 100ms;
  // This test uses a context of its own with a 100ms timeout, so the junk timing has room on a
  // slow machine.
  ExchangeContext alive(window, {timeout, 3});
  alive.adapter = test::LoopbackAdapter();
  const auto start = std::chrono::steady_clock::now();
  OnSearch(alive);
  ReceivedRequest();
  // Junk every half timeout for three times as long as four timeouts of silence.
  const auto junkFor = 12 * timeout;
  // Junk every 50ms for 1200ms means the gap between datagrams never reaches the 100ms timeout
  // while the thread runs.
  std::thread junk([&] {
    const std::uint8_t noise[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    while (std::chrono::steady_clock::now() - start < junkFor) {
      peer.Broadcast(noise, sizeof noise, localPort);
      std::this_thread::sleep_for(timeout / 2);
    }
  });
  ASSERT_TRUE(window.queue.RunUntil([&] { return !alive.busy(); }, 10s));
  // The duration is measured before the join, so the wait for the thread's last sleep does not
  // count toward it.
  const auto lasted = std::chrono::steady_clock::now() - start;
  junk.join();
  // The exchange ending at or after 1200ms shows that junk restarted its silence wait rather than
  // being ignored.
  EXPECT_GE(lasted, junkFor) << "the exchange ended while datagrams were still arriving";
  EXPECT_EQ(window.status(), "Operation status:Receive failed...");
}

TEST_F(ExchangeTest, PortTakenReportsBindErrorAndPutsEverythingBack) {
  // This socket takes the local port first, so the search's own bind must fail.
  UdpSocket holder;
  ASSERT_EQ(holder.Open(), 0);
  ASSERT_EQ(holder.Bind(test::LoopbackAdapter(), localPort), 0);
  OnSearch(context);
  // The bind failure is reported synchronously inside OnSearch, with the platform's address-in-use
  // code appended. No queue run is needed.
  EXPECT_EQ(window.status(),
            "Operation status:bind error : " + std::to_string(platform::kAddressInUse));
  ExpectIdle(IDC_SEARCH_MODULE);
  // The peer listens for 120ms to show that no request left after the failed bind.
  EXPECT_FALSE(peer.Receive(3 * kTimeout).has_value()) << "nothing may be sent";
  holder.Close();
  // A failed bind must leave nothing behind, so a second search on the freed port runs normally.
  OnSearch(context);  // the next operation works
  ReceivedRequest();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(window.status(), "Operation status:Receive failed...");
}

// In the table, a port of 0, an empty box, a sign or a stray letter is rejected. Blanks around a
// number are allowed. The table expects values past 65535 to wrap, so 65537 reads as 1 and 99999
// as 34463 (99999 − 65536), while 65536 wraps to 0 and is rejected. Both ports are parsed even
// when one fails, so a bad device box still leaves localPort at 60000.
TEST_F(ExchangeTest, InvalidPortsAreRejectedBeforeAnythingOpens) {
  struct Case {
    std::string device, local;
    bool valid;
    std::uint16_t devicePort, localPort;
  } cases[] = {
      {"50000", "60000", true, 50000, 60000}, {"50000", "0", false, 50000, 0},
      {"", "60000", false, 0, 60000},         {"50000", "12a", false, 50000, 0},
      {"65536", "60000", false, 0, 60000},    {"65537", "60000", true, 1, 60000},
      {" 7 ", "99999", true, 7, 34463},       {"-1", "60000", false, 0, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + " / " + c.local);
    // Clearing the history makes status() show only this case's report, which is the empty string
    // when the ports are valid.
    window.statusHistory.clear();
    window.texts[IDC_DEVICE_PORT] = c.device;
    window.texts[IDC_LOCAL_PORT] = c.local;
    EXPECT_EQ(CheckCommPorts(context), c.valid);
    EXPECT_EQ(context.devicePort, c.devicePort);
    EXPECT_EQ(context.localPort, c.localPort);
    EXPECT_EQ(window.status(),
              c.valid ? "" : "Operation status:Invalid communication port number!");
  }
  // A local port of 0 must stop OnSearch before any socket opens.
  window.texts[IDC_LOCAL_PORT] = "0";
  OnSearch(context);
  EXPECT_FALSE(context.SocketOpen());
  EXPECT_FALSE(context.busy());
}

TEST_F(ExchangeTest, ABusyExchangeIgnoresAnotherOperation) {
  window.rows = {{"m", "10.0.0.1", "00:00:00:00:00:01"}};
  window.selectedRow = 0;
  OnSearch(context);
  ReceivedRequest();
  // The search just emptied the list, so the row and selection are put back to give read and reset
  // something to act on.
  window.rows = {{"m", "10.0.0.1", "00:00:00:00:00:01"}};
  window.selectedRow = 0;
  const std::size_t reports = window.statusHistory.size();
  OnReadConfig(context);
  OnResetModule(context);
  OnSearch(context);
  // While busy, the three calls add no status report.
  EXPECT_EQ(window.statusHistory.size(), reports);
  EXPECT_FALSE(peer.Receive(kTimeout).has_value()) << "a second request went out";
  ASSERT_TRUE(Finish());
}

TEST_F(ExchangeTest, SilentReadEndsWithoutReportAndSilentResetCountsAsDone) {
  window.rows = {{"m", "10.0.0.1", "0A:1B:2C:3D:4E:5F"}};
  window.selectedRow = 0;
  OnReadConfig(context);
  EXPECT_FALSE(window.IsEnabled(IDC_MODULE_LIST));
  // The request carries the selected row's MAC, parsed from its text form.
  EXPECT_EQ(ReceivedRequest(), BuildRequest(CMD_GET_CONFIG, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}));
  ASSERT_TRUE(Finish());
  // A read that hears nothing ends with the bare status prefix, not a failure message.
  EXPECT_EQ(window.status(), "Operation status:");
  ExpectIdle(IDC_MODULE_LIST);

  OnResetModule(context);
  ReceivedRequest();
  ASSERT_TRUE(Finish());
  // A reset with no answer still counts as done.
  EXPECT_EQ(window.status(), "Operation status:Reset successful!");
  ExpectIdle(IDC_RESET_MODULE);
}

TEST_F(ExchangeTest, ReadAnswerFillsTheFormAndEndsAtOnce) {
  const MacAddress mac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  window.rows = {{"m", "10.0.0.1", FormatMacText(mac)}};
  window.selectedRow = 0;
  // With a long timeout, only the matching reply can end the exchange within the limit below.
  ExchangeContext reading(window, {2s, 3});
  reading.adapter = test::LoopbackAdapter();
  OnReadConfig(reading);
  ModulePacket reply = ReceivedRequest();
  // The reply reuses the request the peer heard, with the reply bit set on its command byte and
  // the parameters written in.
  reply.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  const ModuleParams params{"Boiler", 2, 0x0A000007, 0xFF000000, 0x0A000001, 502, 0x0A000002, 9};
  reply.bytes[offset::kLength] = kParamsSize;
  EncodeModuleParams(params, reply);
  peer.Broadcast(reply, localPort);
  ASSERT_TRUE(window.queue.RunUntil([&] { return !reading.busy(); }, 4s))
      << "a matching reply ends the exchange without waiting for silence";
  EXPECT_EQ(window.form, params);
  EXPECT_EQ(window.rows[0], (ModuleRow{"Boiler", "10.0.0.7", FormatMacText(mac)}));
  EXPECT_EQ(window.status(), "Operation status:Successfully obtained configuration");
  EXPECT_FALSE(reading.SocketOpen());
  EXPECT_TRUE(window.IsEnabled(IDC_MODULE_LIST));
}

TEST_F(ExchangeTest, WriteSendsTheFormOrNothingWhenItDoesNotRead) {
  window.rows = {{"m", "10.0.0.1", "00:00:00:00:00:05"}};
  window.selectedRow = 0;
  window.form = {"Valve", 1, 0x0A000009, 0xFFFFFF00, 0x0A000001, 4001, 0x0A000002, 4002};
  // With the form unreadable, the write refuses before opening a socket. Busy stays false and the
  // peer hears nothing for 120ms.
  window.formReads = false;
  OnWriteConfig(context);
  EXPECT_FALSE(context.busy());
  EXPECT_FALSE(peer.Receive(3 * kTimeout).has_value()) << "a form that did not read was sent";

  window.formReads = true;
  OnWriteConfig(context);
  ModulePacket request = ReceivedRequest();
  // The request carries the selected row's MAC and the form, as BuildRequest lays them out.
  EXPECT_EQ(request, BuildRequest(CMD_SET_CONFIG, {0, 0, 0, 0, 0, 5}, &window.form));
  // The request is echoed back with the reply bit set.
  request.bytes[offset::kCommand] = CMD_SET_CONFIG | REPLY_BIT;
  peer.Broadcast(request, localPort);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(window.status(), "Operation status:Configuration successful");
  ExpectIdle(IDC_SET_MODULE);
}

TEST_F(ExchangeTest, WriteAndResetWithoutSelectionPromptOnlyWhenPortsAreValid) {
  window.rows = {{"m", "10.0.0.1", "00:00:00:00:00:05"}};
  // An empty local port fails the port check first, so the missing selection is never prompted
  // for.
  window.texts[IDC_LOCAL_PORT] = "";
  OnWriteConfig(context);
  OnResetModule(context);
  EXPECT_TRUE(window.messageBoxes.empty());
  EXPECT_EQ(window.status(), "Operation status:Invalid communication port number!");

  window.texts[IDC_LOCAL_PORT] = std::to_string(localPort);
  OnWriteConfig(context);
  OnResetModule(context);
  OnReadConfig(context);  // reading without a selection does nothing at all
  // With valid ports, write and reset each prompt once and read stays silent, so exactly two boxes
  // appear.
  ASSERT_EQ(window.messageBoxes.size(), 2u);
  EXPECT_EQ(window.messageBoxes[0].rfind("Please select a module from the module list now.", 0),
            0u);
  EXPECT_FALSE(peer.Receive(3 * kTimeout).has_value());
}

TEST_F(ExchangeTest, DetachStopsAWaitingWorkerPromptlyAndDropsItsUpdates) {
  // A 5s timeout means that only Detach, not silence, can end this wait within the 1s bound
  // checked below.
  ExchangeContext slow(window, {5s, 3});
  slow.adapter = test::LoopbackAdapter();
  OnSearch(slow);
  ReceivedRequest();
  const auto start = std::chrono::steady_clock::now();
  slow.Detach();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  const std::size_t reports = window.statusHistory.size();
  // Any update the worker queued before Detach returned is run here. It must not add a status
  // report.
  window.queue.RunPending();
  EXPECT_EQ(window.statusHistory.size(), reports) << "a detached exchange still reported";
}

}  // namespace
}  // namespace nw
