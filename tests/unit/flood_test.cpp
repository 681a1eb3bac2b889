// A search under a flood of junk datagrams on loopback: no junk row, no report, bounded memory,
// and the search still ends once the flood stops.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "dialog/main_dlg_presenter.h"
#include "dialog/resource_ids.h"
#include "support/fake_view.h"
#include "support/loopback.h"
#include "support/packets.h"
#include "support/presenter_environment.h"
#include "text/text_catalogue.h"

namespace nw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kFloodSize = 100000;
constexpr auto kTimeout = 200ms;  // generous: a busy machine must not end the search mid-flood
constexpr int kExtraWaits = 3;

// Three kinds in turn: random bytes of a random size, a short or long datagram, and the magic
// followed by random bytes (any command but a search answer's).
std::vector<std::uint8_t> Junk(int i, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const std::size_t sizes[] = {1, 17, 279, 281, 600, 1400};
  std::vector<std::uint8_t> d(
      i % 3 == 1 ? sizes[i % 6] : std::uniform_int_distribution<std::size_t>(1, 700)(random));
  for (auto& b : d) b = static_cast<std::uint8_t>(byte(random));
  if (i % 3 == 2 && d.size() > offset::kCommand) {
    std::memcpy(d.data(), PACKET_MAGIC, sizeof PACKET_MAGIC);
    if (d[offset::kCommand] == (CMD_SEARCH | REPLY_BIT)) d[offset::kCommand] = 0x7F;
  } else if (d[0] == 'O') {
    d[0] = 'X';  // no accidental magic
  }
  return d;
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(FloodTest, JunkFloodDuringASearchAddsNothingAndTheSearchEndsAfterIt) {
  test::FakeView view;
  test::LoopbackPeer peer;
  const std::uint16_t localPort = test::FreeLoopbackPort();
  MainDlgPresenter presenter(view, test::TestEnvironment({kTimeout, kExtraWaits}));
  presenter.OnInitDialog();
  view.texts[IDC_DEVICE_PORT] = std::to_string(peer.port());
  view.texts[IDC_LOCAL_PORT] = std::to_string(localPort);
  view.statusHistory.clear();
  ExchangeContext& context = presenter.exchange();
  [[maybe_unused]] const long rssBefore = PeakRssKiB();  // unused under the sanitizers

  presenter.OnSearch();
  ASSERT_TRUE(peer.Receive(2s).has_value()) << "no search request";
  std::atomic<bool> flooding{true};
  Clock::time_point floodEnd;
  std::thread flood([&] {
    std::mt19937 random(12345);
    for (int i = 0; i < kFloodSize; ++i) {
      const auto d = Junk(i, random);
      peer.Broadcast(d.data(), d.size(), localPort);
    }
    // Answers after the flood cannot be lost to a full receive buffer.
    peer.Broadcast(test::SearchAnswerPacket(1, "10.0.0.1", "Pump"), localPort);
    peer.Broadcast(test::SearchAnswerPacket(2, "10.0.0.2", "Valve"), localPort);
    floodEnd = Clock::now();
    flooding = false;
  });
  const bool ended = view.queue.RunUntil([&] { return !context.busy() && !flooding; }, 60s);
  flood.join();
  ASSERT_TRUE(ended) << "the search did not end after the flood";
  const auto quiet = Clock::now() - floodEnd;

  const std::vector<ModuleRow> expected = {{"Pump", "10.0.0.1", "00:00:00:00:00:01"},
                                           {"Valve", "10.0.0.2", "00:00:00:00:00:02"}};
  EXPECT_EQ(view.rows, expected);
  EXPECT_EQ(
      view.statusHistory,
      (std::vector<std::string>{"Operation status:", "Operation status:Searching for devices...",
                                "Operation status:Search device completed!"}));
  EXPECT_TRUE(view.IsEnabled(IDC_SEARCH_MODULE));
  // The end needs the silence of the last waits, counted from the flood's last datagram.
  EXPECT_GE(quiet, kTimeout * kExtraWaits);
#if !defined(NW_SANITIZED)
  EXPECT_LT(PeakRssKiB() - rssBefore, 32 * 1024) << "memory grew with the flood";
#endif
}

}  // namespace
}  // namespace nw
#endif
