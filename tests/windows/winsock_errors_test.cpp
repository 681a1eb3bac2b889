// Winsock's own error numbers as the Status line shows them, and a datagram longer than 280 bytes:
// Winsock fails its receive (WSAEMSGSIZE), and the socket hands it on cut and marked, so it is
// dropped like any foreign datagram and the exchange goes on, as on Linux.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialog/main_dlg_presenter.h"
#include "dialog/resource_ids.h"
#include "protocol/exchange.h"
#include "support/fake_view.h"
#include "support/loopback.h"
#include "support/packets.h"
#include "support/presenter_environment.h"

namespace nw {
namespace {

using namespace std::chrono_literals;

// A peer socket bound on the loopback adapter plays the module side and sends to localPort, the
// port the presenter's exchange binds. Finish drives the FakeView's queue.
class WinsockErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(peer.Open(), 0);
    ASSERT_EQ(peer.BindAddress(InetAddr(adapter.ip), 0), 0);
    presenter->OnInitDialog();
    // Both ports are free loopback ports picked per test, so no other listener shares them.
    view.texts[IDC_DEVICE_PORT] = std::to_string(test::FreeLoopbackPort());
    view.texts[IDC_LOCAL_PORT] = std::to_string(localPort);
  }

  void SendToExchange(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(peer.SendTo(bytes.data(), bytes.size(), InetAddr(adapter.ip), localPort), 0);
  }

  ExchangeContext& context() { return presenter->exchange(); }
  // Runs the view's queue until the exchange is no longer busy. Returns false after 5 s.
  bool Finish() {
    return view.queue.RunUntil([this] { return !context().busy(); }, 5s);
  }

  const AdapterBinding adapter = test::LoopbackAdapter();
  UdpSocket peer;
  test::FakeView view;
  std::uint16_t localPort = test::FreeLoopbackPort();
  std::unique_ptr<MainDlgPresenter> presenter =
      std::make_unique<MainDlgPresenter>(view, test::TestEnvironment({200ms, 3}));
};

// Only the port in use can be shown here: Wine lets a socket bind to an address no adapter has
// (Windows answers WSAEADDRNOTAVAIL, 10049).
TEST_F(WinsockErrors, PortInUseShowsWinsocksNumberAndPutsEverythingBack) {
  // holder occupies the local port first, so the search's bind fails with 10048 (WSAEADDRINUSE).
  UdpSocket holder;
  ASSERT_EQ(holder.Open(), 0);
  ASSERT_EQ(holder.BindAddress(InetAddr(adapter.ip), localPort), 0);
  presenter->OnSearch();
  EXPECT_EQ(view.status(), "Operation status:bind error : 10048");
  EXPECT_FALSE(context().busy());
  EXPECT_FALSE(context().SocketOpen());
  // After the failed bind, the socket is closed, the request is cleared and both buttons are
  // enabled again.
  EXPECT_TRUE(context().request.IsZero());
  EXPECT_TRUE(view.IsEnabled(IDC_SEARCH_MODULE));
  EXPECT_TRUE(view.IsEnabled(IDC_ADAPTER));
}

TEST_F(WinsockErrors, OversizedDatagramArrivesCutAndMarkedBetweenTheOthers) {
  UdpSocket receiver;
  ASSERT_EQ(receiver.Open(), 0);
  ASSERT_EQ(receiver.BindAddress(InetAddr(adapter.ip), 0), 0);
  const std::uint16_t port = receiver.LocalPort();
  // Sizes are sent in the order 279, 300, 280, each filled with its size's low byte (300 & 0xFF =
  // 44). Only the middle one is longer than 280 bytes.
  for (const std::size_t size : {279u, 300u, 280u}) {
    const std::vector<std::uint8_t> bytes(size, static_cast<std::uint8_t>(size & 0xFF));
    ASSERT_EQ(peer.SendTo(bytes.data(), size, InetAddr(adapter.ip), port), 0);
  }
  std::vector<ReceivedDatagram> got;
  // Up to 20 waits of 200 ms each. A wait that is not readable just tries again.
  for (int tries = 0; got.size() < 3 && tries < 20; ++tries) {
    int error = 0;
    if (receiver.Wait(200, error) != WaitResult::kReadable) continue;
    EXPECT_EQ(receiver.ReceivePending(got, 10), 0) << "WSAEMSGSIZE is no receive error";
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_FALSE(got[0].truncated);
  EXPECT_EQ(got[0].size, 279u);
  EXPECT_TRUE(got[1].truncated);
  // The size exceeds kPacketSize even though the datagram is truncated, so the caller can tell it
  // was oversized.
  EXPECT_GT(got[1].size, kPacketSize);
  EXPECT_FALSE(got[2].truncated);
  EXPECT_EQ(got[2].size, 280u);
}

TEST_F(WinsockErrors, OversizedDatagramIsDroppedAndTheSearchGoesOn) {
  presenter->OnSearch();
  ASSERT_TRUE(context().busy());
  const ModulePacket first = test::SearchAnswerPacket(1, "10.0.0.9", "FIRST");
  const ModulePacket second = test::SearchAnswerPacket(2, "10.0.0.10", "SECOND");
  SendToExchange({first.bytes.begin(), first.bytes.end()});
  // 281 bytes of 0x5A is one byte over 280, sent between two valid answers.
  SendToExchange(std::vector<std::uint8_t>(281, 0x5A));
  SendToExchange({second.bytes.begin(), second.bytes.end()});
  ASSERT_TRUE(Finish()) << "the exchange did not end";
  // Two rows show that the oversized datagram neither ended the search nor became a row.
  ASSERT_EQ(view.rows.size(), 2u) << "answers before and after the oversized datagram count";
  EXPECT_EQ(view.rows[0].name, "FIRST");
  EXPECT_EQ(view.rows[1].name, "SECOND");
  EXPECT_EQ(view.status(), "Operation status:Search device completed!");
  EXPECT_FALSE(context().SocketOpen());
  EXPECT_TRUE(context().request.IsZero());
  EXPECT_TRUE(view.IsEnabled(IDC_SEARCH_MODULE));
  EXPECT_TRUE(view.IsEnabled(IDC_ADAPTER));
}

}  // namespace
}  // namespace nw
