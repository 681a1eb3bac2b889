// Shared IPs and IPs outside the adapter's subnet among the modules a search found.
#include "operations/conflicts.h"

#include <gtest/gtest.h>

#include "host/adapters.h"

namespace nw {
namespace {

// Checks how conflicts are found among the modules a search returned. FindConflicts and
// ConflictFinder mark a module whose IP other modules share, whose IP lies outside the adapter's
// subnet, whose IP text does not parse, or whose MAC appears in a different answer. The table
// cases run as a parameterized test. ConflictFinder is also checked on the rows it hands a window,
// ModuleConflicts::Flags on its bits, and AdapterSubnetOf on building a subnet from an adapter's
// texts. Found makes a module whose MAC differs only in its last byte and whose name is empty.
FoundModule Found(std::uint8_t macLast, const char* ip) {
  return {{2, 0, 0, 0, 0, macLast}, ip, {}};
}

struct ConflictCase {
  const char* what;
  std::vector<FoundModule> found;
  std::optional<AdapterSubnet> adapter;
  std::vector<ModuleConflicts> expected;
};

constexpr AdapterSubnet kLan{(192u << 24) | (168u << 16) | (1u << 8) | 20u, 0xFFFFFF00u};

std::vector<ConflictCase> ConflictCases() {
  const ModuleConflicts ok{};
  // In order, the fields are how many other modules share the IP, outside the subnet, and
  // unreadable IP; a fourth field, set in the shared-MAC rows, marks a MAC seen with another IP or
  // name.
  const ModuleConflicts outside{0, true, false};
  const ModuleConflicts unreadable{0, false, true};
  return {
      {"distinct IPs in the subnet",
       {Found(1, "192.168.1.101"), Found(2, "192.168.1.102")},
       kLan,
       {ok, ok}},
      {"two modules, one IP",
       {Found(1, "192.168.1.101"), Found(2, "192.168.1.101"), Found(3, "192.168.1.103")},
       kLan,
       {{1, false, false}, {1, false, false}, ok}},
      {"three modules, one IP, one of them outside too",
       {Found(1, "10.0.0.1"), Found(2, "10.0.0.1"), Found(3, "10.0.0.1")},
       kLan,
       {{2, true, false}, {2, true, false}, {2, true, false}}},
      {"a module that answered twice shares with nobody",
       {Found(1, "192.168.1.101"), Found(1, "192.168.1.101")},
       kLan,
       {ok, ok}},
      {"one MAC, two IPs: two modules",
       {Found(1, "192.168.1.101"), Found(2, "192.168.1.102"), Found(1, "192.168.1.200")},
       kLan,
       {{0, false, false, true}, ok, {0, false, false, true}}},
      {"one MAC and one IP, two names: two modules, sharing the IP as well",
       {FoundModule{{2, 0, 0, 0, 0, 1}, "192.168.1.101", "A"},
        FoundModule{{2, 0, 0, 0, 0, 1}, "192.168.1.101", "B"}},
       kLan,
       {{0, false, false, true}, {0, false, false, true}}},
      {"outside the subnet",
       {Found(1, "192.168.2.5"), Found(2, "0.0.0.0")},
       kLan,
       {outside, outside}},
      {"unreadable IP texts: flagged, never shared or outside",
       {Found(1, ""), Found(2, ""), Found(3, "192.168.1.300"), Found(4, "abc")},
       kLan,
       {unreadable, unreadable, unreadable, unreadable}},
      {"no adapter subnet: nothing is outside",
       {Found(1, "10.9.9.9"), Found(2, "10.9.9.9")},
       std::nullopt,
       {{1, false, false}, {1, false, false}}},
      {"nothing found", {}, kLan, {}},
  };
}

// Lets gtest name each parameter by its description instead of printing its bytes.
void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.what; }

class ConflictTest : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictTest, FlagsWhatIsWrong) {
  const ConflictCase& c = GetParam();
  const std::vector<ModuleConflicts> got = FindConflicts(c.found, c.adapter);
  ASSERT_EQ(got.size(), c.expected.size()) << c.what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], c.expected[i]) << c.what << ", module " << i;
    // Any() is compared as well, so it must agree with the individual fields in every case.
    EXPECT_EQ(got[i].Any(), c.expected[i].Any()) << c.what << ", module " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConflictTest, ::testing::ValuesIn(ConflictCases()));

// What a window is handed: only the rows with a reason, in row order, each with its reasons'
// bits; a row that answered twice alike is not marked.
TEST(ConflictFinderTest, MarkedRowsCarryTheirReasons) {
  ConflictFinder finder(kLan);
  finder.Add(Found(1, "192.168.1.101"));
  finder.Add(Found(2, "10.0.0.1"));
  finder.Add(Found(3, "10.0.0.1"));
  finder.Add(Found(4, "192.168.1.104"));
  finder.Add(FoundModule{{2, 0, 0, 0, 0, 4}, "192.168.1.104", "renamed"});
  finder.Add(Found(5, "no address"));
  // Row 6 repeats row 0 exactly, so neither is marked, yet size still counts all seven added rows.
  finder.Add(Found(1, "192.168.1.101"));
  // Rows 1 and 2 share an IP outside the subnet. Rows 3 and 4 carry one MAC with different names
  // and get only the shared-MAC bit. Row 5's IP text does not parse.
  const std::vector<MarkedRow> expected = {{1, kConflictSharedIp | kConflictOutsideSubnet},
                                           {2, kConflictSharedIp | kConflictOutsideSubnet},
                                           {3, kConflictSharedMac},
                                           {4, kConflictSharedMac},
                                           {5, kConflictUnreadableIp}};
  EXPECT_EQ(finder.MarkedRows(), expected);
  EXPECT_EQ(finder.size(), 7u);
  // A finder with nothing added marks no rows.
  EXPECT_TRUE(ConflictFinder(kLan).MarkedRows().empty());
}

// The same texts split otherwise between IP and name are another answer.
TEST(ConflictFinderTest, IpAndNameAreComparedApart) {
  ConflictFinder finder(std::nullopt);
  // Joined together, IP and name give the same text in both rows, so only a field-by-field
  // comparison sees two answers and marks the MAC shared.
  finder.Add(FoundModule{{2, 0, 0, 0, 0, 1}, "10.0.0.1", "23"});
  finder.Add(FoundModule{{2, 0, 0, 0, 0, 1}, "10.0.0.12", "3"});
  const std::vector<ModuleConflicts> got = finder.Find();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].sharedMac);
  EXPECT_TRUE(got[1].sharedMac);
}

TEST(ConflictFlagsTest, OneBitPerReason) {
  const struct {
    ModuleConflicts conflicts;
    ConflictFlags flags;
  } cases[] = {
      {{}, 0},
      {{.sharedWith = 2}, kConflictSharedIp},
      {{.outsideSubnet = true}, kConflictOutsideSubnet},
      {{.unreadableIp = true}, kConflictUnreadableIp},
      {{.sharedMac = true}, kConflictSharedMac},
      {{.sharedWith = 1, .outsideSubnet = true, .sharedMac = true},
       kConflictSharedIp | kConflictOutsideSubnet | kConflictSharedMac},
  };
  // Each field has its own bit and the bits combine by OR; sharedWith counts of 1 and 2 both set
  // kConflictSharedIp.
  for (const auto& c : cases) EXPECT_EQ(int{c.conflicts.Flags()}, int{c.flags});
}

TEST(AdapterSubnetTest, FromTheAdapterTexts) {
  EXPECT_EQ(AdapterSubnetOf("192.168.1.20", "255.255.255.0")->mask, 0xFFFFFF00u);
  // An all-zero address gives no subnet, and so does an empty address or an empty mask.
  EXPECT_FALSE(AdapterSubnetOf("0.0.0.0", "0.0.0.0").has_value()) << "no IPv4 address";
  EXPECT_FALSE(AdapterSubnetOf("192.168.1.20", "").has_value());
  EXPECT_FALSE(AdapterSubnetOf("", "255.255.255.0").has_value());
}

#ifndef _WIN32
// The loopback adapter is 127.0.0.1/8 on every Linux system.
TEST(AdapterSubnetTest, TheAdapterListCarriesTheMask) {
  const auto adapters = ListNetworkAdapters();
  ASSERT_TRUE(adapters.has_value());
  bool found = false;
  for (const NetworkAdapter& a : *adapters) {
    if (a.device != "lo") continue;
    found = true;
    EXPECT_EQ(a.mask, "255.0.0.0");
    const auto subnet = AdapterSubnetOf(a.ip, a.mask);
    ASSERT_TRUE(subnet.has_value());
    EXPECT_EQ(
        FindConflicts({FoundModule{{}, "127.9.9.9", {}}, FoundModule{{}, "10.0.0.1", {}}}, subnet)
            .at(1)
            .outsideSubnet,
        true);
  }
  EXPECT_TRUE(found) << "no loopback adapter listed";
}
#endif

}  // namespace
}  // namespace nw
