// The adapter list from GetAdaptersInfo: the two requests, and what each record becomes.
#include "host/adapters_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace nw {
namespace {

// Builds a zeroed record. snprintf cuts each string to its field and terminates it. The hardware
// address copy is capped at the field's size, but AddressLength keeps the given length, so longer
// addresses can be described.
IP_ADAPTER_INFO Record(DWORD index, const char* description, const char* ip,
                       std::vector<BYTE> mac) {
  IP_ADAPTER_INFO r{};
  r.Index = index;
  // Derives the adapter name from the index, so 7 gives "{adapter-7}", which the order test
  // checks.
  std::snprintf(r.AdapterName, sizeof r.AdapterName, "{adapter-%lu}", index);
  std::snprintf(r.Description, sizeof r.Description, "%s", description);
  std::snprintf(r.IpAddressList.IpAddress.String, sizeof r.IpAddressList.IpAddress.String, "%s",
                ip);
  r.AddressLength = static_cast<UINT>(mac.size());
  std::memcpy(r.Address, mac.data(), std::min(mac.size(), sizeof r.Address));
  return r;
}

// Plays GetAdaptersInfo: a list of records, answers chosen per request, sizes seen.
struct FakePlatform {
  std::vector<IP_ADAPTER_INFO> records;
  std::vector<ULONG> answers;  // what each request returns; success copies the records
  std::vector<ULONG> sizesSeen;

  // Bytes for the records laid out as one array: three records need three times
  // sizeof(IP_ADAPTER_INFO).
  ULONG Needed() const { return static_cast<ULONG>(records.size() * sizeof(IP_ADAPTER_INFO)); }

  // Records the size offered, then answers from the list; at() throws on a request beyond it. An
  // overflow answer reports Needed() as the platform does, and other failures return as they are.
  // Success with too small a buffer still answers overflow. Otherwise the records are copied into
  // the caller's buffer and chained through Next.
  ULONG operator()(IP_ADAPTER_INFO* buffer, ULONG* size) {
    sizesSeen.push_back(*size);
    const ULONG answer = answers.at(sizesSeen.size() - 1);
    if (answer == ERROR_BUFFER_OVERFLOW) *size = Needed();
    if (answer != ERROR_SUCCESS) return answer;
    if (*size < Needed()) return ERROR_BUFFER_OVERFLOW;
    for (std::size_t i = 0; i < records.size(); ++i) {
      buffer[i] = records[i];
      buffer[i].Next = i + 1 < records.size() ? &buffer[i + 1] : nullptr;
    }
    return ERROR_SUCCESS;
  }
};

std::vector<IP_ADAPTER_INFO> ThreeAdapters() {
  // The indexes 7, 3, 9 are not sorted, so the list must keep the platform's order rather than
  // sort by index.
  return {Record(7, "Ethernet A", "10.0.0.5", {2, 0, 0, 0, 0, 1}),
          Record(3, "Wi-Fi B", "192.168.1.20", {2, 0, 0, 0, 0, 2}),
          Record(9, "Virtual C", "0.0.0.0", {2, 0, 0, 0, 0, 3})};
}

TEST(WindowsAdapterList, AsksTwiceAndOnlyTheSecondAnswerCounts) {
  struct Case {
    const char* what;
    std::size_t adapters;  // 0 or 3: no record fits in 640 bytes on 64-bit Windows
    std::vector<ULONG> answers;
    bool listed;
    ULONG secondSize;  // 0: the size the records need
  };
  // The second request gets 640 bytes unless the first answered overflow, which sets the size to
  // Needed(). With three records 640 bytes is too small, so a later success still overflows and
  // nothing is listed.
  const Case cases[] = {
      {"too small, then read whole", 3, {ERROR_BUFFER_OVERFLOW, ERROR_SUCCESS}, true, 0},
      {"first success is asked again", 0, {ERROR_SUCCESS, ERROR_SUCCESS}, true, 640},
      {"first success, second failure", 0, {ERROR_SUCCESS, ERROR_NO_DATA}, false, 640},
      {"first failure keeps the 640 bytes", 3, {ERROR_NO_DATA, ERROR_SUCCESS}, false, 640},
      {"overflow, then the list grew", 3, {ERROR_BUFFER_OVERFLOW, ERROR_BUFFER_OVERFLOW}, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<IP_ADAPTER_INFO> records = ThreeAdapters();
    records.resize(c.adapters);
    // Passed through std::ref so that the sizes are recorded in this object rather than in a copy.
    FakePlatform platform{records, c.answers, {}};
    const auto adapters = ListNetworkAdapters(std::ref(platform));
    // Every case makes exactly two requests, whatever the first answer was.
    ASSERT_EQ(platform.sizesSeen.size(), 2u) << c.what;
    EXPECT_EQ(platform.sizesSeen[0], kFirstAdapterBufferSize) << c.what;
    EXPECT_EQ(platform.sizesSeen[1], c.secondSize == 0 ? platform.Needed() : c.secondSize)
        << c.what;
    EXPECT_EQ(adapters.has_value(), c.listed) << c.what;
  }
}

TEST(WindowsAdapterList, RecordsBecomeAdaptersInThePlatformsOrder) {
  FakePlatform platform{ThreeAdapters(), {ERROR_BUFFER_OVERFLOW, ERROR_SUCCESS}, {}};
  const auto adapters = ListNetworkAdapters(std::ref(platform));
  ASSERT_TRUE(adapters.has_value());
  ASSERT_EQ(adapters->size(), 3u);
  const char* descriptions[] = {"Ethernet A", "Wi-Fi B", "Virtual C"};
  const char* ips[] = {"10.0.0.5", "192.168.1.20", "0.0.0.0"};
  const unsigned indexes[] = {7, 3, 9};
  for (std::size_t i = 0; i < 3; ++i) {
    const NetworkAdapter& a = (*adapters)[i];
    EXPECT_EQ(a.description, descriptions[i]);
    EXPECT_EQ(a.ip, ips[i]);
    EXPECT_EQ(a.index, indexes[i]);
    // The last byte of each hardware address is the record's position plus one.
    EXPECT_EQ(a.mac, (MacAddress{2, 0, 0, 0, 0, static_cast<std::uint8_t>(i + 1)}));
    EXPECT_EQ(a.device, "{adapter-" + std::to_string(indexes[i]) + "}");
  }
}

TEST(WindowsAdapterList, OddRecordsAreReadSafely) {
  struct Case {
    const char* what;
    IP_ADAPTER_INFO record;
    std::string ip;
    MacAddress mac;
  };
  // An 8-byte hardware address, an empty IPv4 string and a Description filled to its end with no
  // terminator.
  IP_ADAPTER_INFO unterminated = Record(1, "", "", {1, 2, 3, 4, 5, 6, 7, 8});
  std::memset(unterminated.Description, 'D', sizeof unterminated.Description);
  const Case cases[] = {
      {"short hardware address",
       Record(1, "x", "10.1.2.3", {0xAA, 0xBB, 0xCC, 0xDD}),
       "10.1.2.3",
       {0xAA, 0xBB, 0xCC, 0xDD, 0, 0}},
      {"long hardware address, no IPv4 text", unterminated, "0.0.0.0", {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    const NetworkAdapter a = AdapterFromRecord(c.record);
    EXPECT_EQ(a.ip, c.ip) << c.what;
    EXPECT_EQ(a.mac, c.mac) << c.what;
    // The description read must stop at the field's end even without a terminator.
    EXPECT_LE(a.description.size(), sizeof c.record.Description) << c.what;
  }
}

TEST(WindowsAdapterList, TheMaskOfTheFirstAddressIsKept) {
  struct Case {
    const char* mask;
    std::string expected;
  };
  const Case cases[] = {
      {"255.255.255.0", "255.255.255.0"}, {"255.255.0.0", "255.255.0.0"}, {"", "0.0.0.0"}};
  for (const Case& c : cases) {
    IP_ADAPTER_INFO r = Record(1, "x", "10.1.2.3", {1, 2, 3, 4, 5, 6});
    std::snprintf(r.IpAddressList.IpMask.String, sizeof r.IpAddressList.IpMask.String, "%s",
                  c.mask);
    EXPECT_EQ(AdapterFromRecord(r).mask, c.expected) << c.mask;
  }
}

// The adapter the Windows test run created in its own network namespace, as the platform lists
// it. The run passes its address and hardware address.
TEST(WindowsAdapterList, ThePlatformListsTheTestAdapter) {
  const char* ip = std::getenv("NW_TEST_ADAPTER_IP");
  const char* mac = std::getenv("NW_TEST_ADAPTER_MAC");
  // Both variables come from the Windows test run; without them there is no adapter to look for.
  if (ip == nullptr || mac == nullptr) GTEST_SKIP() << "run by scripts/test-windows.sh only";
  const auto adapters = ListNetworkAdapters();
  ASSERT_TRUE(adapters.has_value()) << "GetAdaptersInfo gave no list";
  const MacAddress expectedMac = ParseMacText(mac);
  bool found = false;
  for (const NetworkAdapter& a : *adapters) {
    // Only the adapter with the given address is checked. If none has it, found stays false.
    if (a.ip != ip) continue;
    found = true;
    EXPECT_EQ(a.mac, expectedMac);
    EXPECT_EQ(a.mask, "255.255.255.0");  // the run gives its adapter a /24
    EXPECT_FALSE(a.description.empty());
    EXPECT_NE(a.index, 0u);
  }
  EXPECT_TRUE(found) << "no adapter with address " << ip;
}

}  // namespace
}  // namespace nw
