/*
 * Tests how adapter entries are built and how choosing one fills an ExchangeContext. A lister
 * lambda stands in for the platform, so a test can shrink its list or make it fail between calls.
 * The context's poster drops every task, since nothing here posts work. The last test asks the
 * host for its real adapters instead.
 */
#include "operations/adapter_selection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/loopback.h"

namespace nw {
namespace {

// Each adapter is given as description, MAC, IP, device and index. lo has no MAC, and veth9's
// index 5 differs from its position 2, so a test can tell the two apart.
std::vector<NetworkAdapter> ThreeAdapters() {
  return {{"lo (127.0.0.1)", {}, "127.0.0.1", "lo", 1},
          {"eth7 (10.1.0.5)", {2, 0, 0, 0, 0, 7}, "10.1.0.5", "eth7", 2},
          {"veth9 (0.0.0.0)", {2, 0, 0, 0, 0, 9}, "0.0.0.0", "veth9", 5}};
}

class AdapterSelectionTest : public ::testing::Test {
 protected:
  ExchangeContext context{[](std::function<void()>) {}};
  std::vector<NetworkAdapter> adapters = ThreeAdapters();
  // Returns a copy of the current `adapters` on each call, so a later change to the vector, such
  // as the pop_back below, shows in the next call.
  AdapterLister lister = [this] { return std::optional(adapters); };
};

TEST_F(AdapterSelectionTest, EntriesAreNumberedInThePlatformOrderAndTheFirstIsChosen) {
  std::vector<std::string> entries;
  // Each entry is the 1-based position, a dot and the description; the result 0 is the position
  // that was chosen.
  EXPECT_EQ(ListAdaptersAndChoose(context, 0, &entries, lister), 0);
  EXPECT_EQ(entries, (std::vector<std::string>{"1.lo (127.0.0.1)", "2.eth7 (10.1.0.5)",
                                               "3.veth9 (0.0.0.0)"}));
  EXPECT_EQ(context.adapter.ip, "127.0.0.1");
  EXPECT_EQ(context.adapter.device, "lo");
}

TEST_F(AdapterSelectionTest, ChangingTheSelectionChoosesTheAdapterNowAtThatPosition) {
  // Position 2 is veth9, whose IP, index 5 and MAC are copied into the context.
  OnAdapterChanged(context, 2, 3, lister);
  EXPECT_EQ(context.adapter.ip, "0.0.0.0");
  EXPECT_EQ(context.adapter.index, 5u);
  EXPECT_EQ(context.adapterMac, (MacAddress{2, 0, 0, 0, 0, 9}));

  adapters.pop_back();  // the platform lost an adapter since the list was filled
  // Position 2 is past the two adapters left, so the IP and MAC are emptied rather than left as
  // veth9's.
  OnAdapterChanged(context, 2, 3, lister);
  EXPECT_EQ(context.adapter.ip, "");
  EXPECT_EQ(context.adapterMac, MacAddress{});

  OnAdapterChanged(context, 1, 0, lister);  // an empty adapter list: nothing happens
  EXPECT_EQ(context.adapter.ip, "");
}

// The socket was bound for the adapter chosen before: the next exchange opens a new one.
TEST_F(AdapterSelectionTest, ChangingTheSelectionClosesTheOpenSocket) {
  context.adapter = test::LoopbackAdapter();
  context.localPort = test::FreeLoopbackPort();
  // An empty result goes with an open socket, as the next assertion checks.
  ASSERT_FALSE(OpenExchangeSocket(context).has_value());
  ASSERT_TRUE(context.SocketOpen());
  OnAdapterChanged(context, 0, 0, lister);  // an empty list: the socket stays as it is
  EXPECT_TRUE(context.SocketOpen());
  // Re-choosing lo closes the socket even though the adapter is the same one it was bound for.
  OnAdapterChanged(context, 0, 3, lister);
  EXPECT_FALSE(context.SocketOpen());
  EXPECT_EQ(context.adapter.device, "lo");
}

TEST_F(AdapterSelectionTest, NoListFromThePlatform) {
  std::vector<std::string> entries;
  AdapterLister failing = [] { return std::optional<std::vector<NetworkAdapter>>(); };
  // A failed listing returns -1, adds no entries and leaves the adapter unchosen.
  EXPECT_EQ(ListAdaptersAndChoose(context, 0, &entries, failing), -1);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(context.adapter.ip, "");
}

TEST(AdapterEntryTextTest, LongDescriptionsAreCutOnACharacterBoundary) {
  EXPECT_EQ(AdapterEntryText(12, "x"), "12.x");
  const std::string chinese = "网卡";  // 3 bytes a character
  std::string description;
  for (int i = 0; i < 60; ++i) description += chinese;
  const std::string entry = AdapterEntryText(1, description);
  EXPECT_LE(entry.size(), kAdapterEntryLimit);
  // The prefix "1." is 2 bytes, so the cut description must be a whole number of 3-byte
  // characters; for example, 2 + 3k passes, while 2 + 3k + 1 means a character was split.
  EXPECT_EQ((entry.size() - 2) % 3, 0u) << "a character was split";
}

TEST(HostAdaptersTest, LoopbackIsListedWithItsAddress) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows lists no loopback adapter (tests/windows/adapters_windows_test.cpp)";
#endif
  const auto adapters = ListNetworkAdapters();
  ASSERT_TRUE(adapters.has_value());
  const auto lo = std::find_if(adapters->begin(), adapters->end(),
                               [](const NetworkAdapter& a) { return a.device == "lo"; });
  ASSERT_NE(lo, adapters->end());
  EXPECT_EQ(lo->ip, "127.0.0.1");
  EXPECT_EQ(lo->description, "lo (127.0.0.1)");
  // A nonzero index shows the platform's interface index was filled in, not left at its default.
  EXPECT_NE(lo->index, 0u);
}

}  // namespace
}  // namespace nw
