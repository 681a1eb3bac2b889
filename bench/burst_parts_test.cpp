// The benchmark's own parts: the answers it sends, the frames that carry them, the report lines
// its programs exchange, and the ratios its table draws from them. A wrong frame or answer would
// make every figure meaningless.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "bench_support.h"
#include "burst_answers.h"
#include "burst_table.h"
#include "raw_frames.h"

namespace nw::bench {
namespace {

// Covers the lowest indices, one spanning three bytes, and the largest, 0xFFFFFF, whose IP bytes
// are all 255 and whose name outgrows the six-digit padding.
TEST(BurstAnswers, EachIsASearchAnswerWithItsOwnMacIpAndName) {
  struct Case {
    std::uint32_t index;
    const char* ip;
    const char* name;
    const char* mac;
  };
  const Case cases[] = {
      {0, "10.0.0.0", "BENCH-000000", "02:42:00:00:00:00"},
      {1, "10.0.0.1", "BENCH-000001", "02:42:00:00:00:01"},
      {99999, "10.1.134.159", "BENCH-099999", "02:42:00:01:86:9F"},
      {16777215, "10.255.255.255", "BENCH-16777215", "02:42:00:FF:FF:FF"},
  };
  for (const Case& c : cases) {
    const ModulePacket p = BurstAnswer(c.index);
    EXPECT_TRUE(IsReply(p, CMD_SEARCH | REPLY_BIT)) << c.index;
    const SearchAnswer a = DecodeSearchAnswer(p);
    EXPECT_EQ(a.ip, c.ip) << c.index;
    EXPECT_EQ(a.name, c.name) << c.index;
    EXPECT_EQ(FormatMacText(p.mac()), c.mac) << c.index;
  }
}

// 5000 indices differ only in the MAC's low bytes, so a set of the MACs must keep all 5000.
TEST(BurstAnswers, MacsAreDistinct) {
  std::set<MacAddress> macs;
  for (const ModulePacket& p : BurstAnswers(5000)) macs.insert(p.mac());
  EXPECT_EQ(macs.size(), 5000u);
}

// Ones' complement sum of big-endian 16-bit words with end-around carry; over an IPv4 header
// holding a correct checksum it folds to 0xFFFF. The size must be even, as the 20-byte header is.
std::uint32_t Sum16(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < size; i += 2) sum += (data[i] << 8) | data[i + 1];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return sum;
}

TEST(RawFrames, CarryEachAnswerAsAUdpBroadcastWithAValidHeader) {
  // The source IPv4 address is checked below byte by byte as 0A D5 07 02, and 50123 as the UDP
  // source port.
  const FrameSource from{{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}, 0x0AD50702, 50123};
  const std::vector<ModulePacket> answers = BurstAnswers(3);
  const std::vector<std::uint8_t> frames = BroadcastFrames(answers, from, 60001);
  ASSERT_EQ(frames.size(), 3 * kFrameSize);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const std::uint8_t* f = &frames[i * kFrameSize];
    // Bytes 0-5 are the Ethernet destination, here the all-ones broadcast, followed by the source
    // MAC.
    EXPECT_EQ(std::vector<std::uint8_t>(f, f + 6), std::vector<std::uint8_t>(6, 0xFF));
    EXPECT_TRUE(std::equal(from.mac.begin(), from.mac.end(), f + 6));
    // EtherType 0x0800 marks an IPv4 payload.
    EXPECT_EQ((f[12] << 8) | f[13], 0x0800);
    const std::uint8_t* ip = f + 14;
    // 0x45 is version 4 with a five-word, 20-byte header.
    EXPECT_EQ(ip[0], 0x45);
    // Total length: 20-byte IP header, 8-byte UDP header and the 280-byte answer.
    EXPECT_EQ((ip[2] << 8) | ip[3], 20 + 8 + 280);
    // Protocol 17 is UDP.
    EXPECT_EQ(ip[9], 17);
    EXPECT_EQ(Sum16(ip, 20), 0xFFFFu) << "IPv4 header checksum, frame " << i;
    EXPECT_EQ(std::vector<std::uint8_t>(ip + 12, ip + 16),
              (std::vector<std::uint8_t>{0x0A, 0xD5, 0x07, 0x02}));
    EXPECT_EQ(std::vector<std::uint8_t>(ip + 16, ip + 20), std::vector<std::uint8_t>(4, 0xFF));
    const std::uint8_t* udp = ip + 20;
    EXPECT_EQ((udp[0] << 8) | udp[1], 50123);
    EXPECT_EQ((udp[2] << 8) | udp[3], 60001);
    EXPECT_EQ((udp[4] << 8) | udp[5], 8 + 280);
    // The UDP payload must be the answer byte for byte.
    EXPECT_TRUE(std::equal(answers[i].bytes.begin(), answers[i].bytes.end(), udp + 8));
  }
}

TEST(ReportLines, ReadBackWhatWasWrittenAndSkipWordsWithoutAValue) {
  // "ready" has no '=', so only four pairs come back.
  const auto pairs = ParseReportLine("sent=100 rate=35999.5 ready path=raw last_ns=12");
  EXPECT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs.at("sent"), "100");
  EXPECT_EQ(pairs.at("rate"), "35999.5");
  EXPECT_EQ(pairs.at("path"), "raw");
  EXPECT_EQ(pairs.count("ready"), 0u);
}

TEST(Options, TakeNameValuePairsAndRejectStrayWords) {
  struct Case {
    std::vector<const char*> args;
    bool parses;
  };
  // A trailing name with no value, a word without the prefix and a bare "--" must each fail.
  const Case cases[] = {
      {{"prog", "--count", "10", "--device", "veth0"}, true},
      {{"prog", "--count"}, false},
      {{"prog", "count", "10"}, false},
      {{"prog", "--", "10"}, false},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(o.Parse(static_cast<int>(argv.size()), argv.data(), error), c.parses)
        << c.args.size() << " " << error;
  }
  Options o;
  std::string error;
  // "12x" is accepted by Parse as text; only Number refuses it.
  const char* args[] = {"prog", "--count", "12x", "--rate", "361000"};
  ASSERT_TRUE(o.Parse(5, const_cast<char**>(args), error));
  bool ok = true;
  EXPECT_EQ(o.Number("rate", 0, ok), 361000);
  EXPECT_TRUE(ok);
  EXPECT_EQ(o.Number("absent", 7, ok), 7);
  EXPECT_TRUE(ok);
  o.Number("count", 0, ok);
  EXPECT_FALSE(ok) << "a number with trailing letters is refused";
}

// cpu_x_a compares CPU per answer beyond each consumer's own no-answer run; tot_x_a the whole
// runs; without a no-answer run there is no net figure.
TEST(BurstTable, NetRatioLeavesEachConsumersFixedCostOutAndTotalKeepsIt) {
  // Every row shares count, pace and outcome, so only CPU and the no-answer figure differ between
  // consumers.
  const auto row = [](char consumer, double cpu, std::optional<double> rest) {
    Measurement m;
    m.count = 10000;
    m.pace = "100M";
    m.consumer = consumer;
    m.ok = true;
    m.sent = m.received = 10000;
    m.cpuSeconds = cpu;
    m.maxRssKb = 3000;
    m.restCpuSeconds = rest;
    return m;
  };
  // a: 4 us an answer beyond 0.01 s; b: 6 us beyond 0.04 s; c: no rest figure.
  const std::vector<Measurement> rows = {row('a', 0.05, 0.01), row('b', 0.10, 0.04),
                                         row('c', 0.15, std::nullopt)};
  // WriteCsv is checked through a real file read back and split on commas.
  const std::string path = ::testing::TempDir() + "burst_table_test.csv";
  ASSERT_TRUE(WriteCsv(rows, path));
  std::ifstream csv(path);
  std::vector<std::vector<std::string>> cells;
  for (std::string line; std::getline(csv, line);) {
    std::stringstream items(line);
    cells.emplace_back();
    for (std::string item; std::getline(items, item, ',');) cells.back().push_back(item);
  }
  ASSERT_EQ(cells.size(), 4u);
  // Finds a column by its header name, so the test does not depend on column order.
  const auto column = [&](const char* name) {
    const auto at = std::find(cells[0].begin(), cells[0].end(), name);
    return static_cast<std::size_t>(at - cells[0].begin());
  };
  const struct {
    std::size_t line;
    const char *net, *net_ratio, *total_ratio;
  } expected[] = {{1, "4.00", "-", "-"}, {2, "6.00", "1.50", "2.00"}, {3, "-", "-", "3.00"}};
  for (const auto& e : expected) {
    EXPECT_EQ(cells[e.line].at(column("net_us")), e.net) << e.line;
    EXPECT_EQ(cells[e.line].at(column("cpu_x_a")), e.net_ratio) << e.line;
    EXPECT_EQ(cells[e.line].at(column("tot_x_a")), e.total_ratio) << e.line;
  }
  std::ostringstream table;
  PrintTable(rows, table);
  // In the printed table row b's two ratios stand side by side, four spaces apart.
  EXPECT_NE(table.str().find("1.50    2.00"), std::string::npos) << table.str();
}

}  // namespace
}  // namespace nw::bench
