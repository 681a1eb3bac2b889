// Winsock's own error numbers as the Status line shows them, and the Windows rule that a datagram
// longer than 280 bytes fails the receive (WSAEMSGSIZE) and so ends the exchange.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "operations/search.h"
#include "protocol/exchange.h"
#include "support/fake_window.h"
#include "support/loopback.h"
#include "support/packets.h"

namespace nw {
namespace {

using namespace std::chrono_literals;

std::uint32_t Address(const std::string& dotted) { return ntohl(inet_addr(dotted.c_str())); }

class WinsockErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(peer.Open(), 0);
    ASSERT_EQ(peer.BindAddress(Address(adapter.ip), 0), 0);
    window.texts[IDC_DEVICE_PORT] = std::to_string(test::FreeLoopbackPort());
    window.texts[IDC_LOCAL_PORT] = std::to_string(localPort);
    context.adapter = adapter;
  }

  void SendToExchange(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(peer.SendTo(bytes.data(), bytes.size(), Address(adapter.ip), localPort), 0);
  }

  bool Finish() {
    return window.queue.RunUntil([this] { return !context.busy(); }, 5s);
  }

  const AdapterBinding adapter = test::LoopbackAdapter();
  UdpSocket peer;
  test::FakeWindow window;
  std::uint16_t localPort = test::FreeLoopbackPort();
  ExchangeContext context{window, {200ms, 3}};
};

// Only the port in use can be shown here: Wine lets a socket bind to an address no adapter has
// (Windows answers WSAEADDRNOTAVAIL, 10049).
TEST_F(WinsockErrors, PortInUseShowsWinsocksNumberAndPutsEverythingBack) {
  UdpSocket holder;
  ASSERT_EQ(holder.Open(), 0);
  ASSERT_EQ(holder.BindAddress(Address(adapter.ip), localPort), 0);
  OnSearch(context);
  EXPECT_EQ(window.status(), "Operation status:bind error : 10048");
  EXPECT_FALSE(context.busy());
  EXPECT_FALSE(context.SocketOpen());
  EXPECT_TRUE(context.request.IsZero());
  EXPECT_TRUE(window.IsEnabled(IDC_SEARCH_MODULE));
  EXPECT_TRUE(window.IsEnabled(IDC_ADAPTER));
}

TEST_F(WinsockErrors, OversizedDatagramFailsTheReceiveAfterTheOnesBeforeIt) {
  UdpSocket receiver;
  ASSERT_EQ(receiver.Open(), 0);
  ASSERT_EQ(receiver.BindAddress(Address(adapter.ip), 0), 0);
  const std::uint16_t port = receiver.LocalPort();
  for (const std::size_t size : {279u, 300u, 280u}) {
    const std::vector<std::uint8_t> bytes(size, static_cast<std::uint8_t>(size & 0xFF));
    ASSERT_EQ(peer.SendTo(bytes.data(), size, Address(adapter.ip), port), 0);
  }
  int error = 0;
  ASSERT_EQ(receiver.Wait(2000, error), WaitResult::kReadable);
  std::vector<ReceivedDatagram> got;
  EXPECT_EQ(receiver.ReceivePending(got, 10), 10040);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size, 279u);
  // The oversized datagram is gone; the next one reads normally.
  got.clear();
  ASSERT_EQ(receiver.Wait(2000, error), WaitResult::kReadable);
  EXPECT_EQ(receiver.ReceivePending(got, 10), 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size, 280u);
}

TEST_F(WinsockErrors, OversizedDatagramEndsTheSearchWithRecvfromError) {
  OnSearch(context);
  ASSERT_TRUE(context.busy());
  const ModulePacket answer = test::SearchAnswerPacket(1, "10.0.0.9", "FIRST");
  SendToExchange({answer.bytes.begin(), answer.bytes.end()});
  SendToExchange(std::vector<std::uint8_t>(281, 0x5A));
  ASSERT_TRUE(Finish()) << "the exchange did not end";
  ASSERT_EQ(window.rows.size(), 1u) << "the answer before the oversized datagram counts";
  EXPECT_EQ(window.rows[0].name, "FIRST");
  EXPECT_EQ(window.status(), "Operation status:recvfrom error : 10040");
  EXPECT_FALSE(context.SocketOpen());
  EXPECT_TRUE(context.request.IsZero());
  EXPECT_TRUE(window.IsEnabled(IDC_SEARCH_MODULE));
  EXPECT_TRUE(window.IsEnabled(IDC_ADAPTER));
}

}  // namespace
}  // namespace nw
