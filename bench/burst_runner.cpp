// burst_runner: measures every consumer against every burst and prints the table. The namespace
// link, ports and programs come from bench/burst.sh.
//
//   burst_runner --netns NS --ns-device IF --device IF --device-port P --local-port L
//                --bin-dir DIR [--cli PATH] [--csv PATH] [--counts 1000,10000,100000]
//                [--paces 36000,361000,0] [--consumers abc] [--sender-path raw|udp]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bench_support.h"
#include "burst_table.h"
#include "child_process.h"

namespace nw::bench {
namespace {

// Ports stay as text because they are only passed on to child commands.
struct Config {
  std::string netns, nsDevice, device, devicePort, localPort, binDir, cli, csv, senderPath;
  std::vector<long long> counts, paces;
  std::string consumers;
};

// Splits a comma list; any item stoll cannot read sets ok to false and is left out.
std::vector<long long> NumberList(const std::string& text, bool& ok) {
  std::vector<long long> values;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    try {
      values.push_back(std::stoll(item));
    } catch (const std::exception&) {
      ok = false;
    }
  }
  return values;
}

bool ReadConfig(int argc, char** argv, Config& c) {
  Options o;
  std::string error;
  if (!o.Parse(argc, argv, error)) {
    std::fprintf(stderr, "burst_runner: %s\n", error.c_str());
    return false;
  }
  bool ok = true;
  c.netns = o.Text("netns").value_or("");
  c.nsDevice = o.Text("ns-device").value_or("");
  c.device = o.Text("device").value_or("");
  c.devicePort = o.Text("device-port").value_or("");
  c.localPort = o.Text("local-port").value_or("");
  c.binDir = o.Text("bin-dir").value_or("");
  c.cli = o.Text("cli").value_or("");
  c.csv = o.Text("csv").value_or("");
  // Defaults give three counts by three paces, with 0 meaning unpaced.
  c.counts = NumberList(o.Text("counts").value_or("1000,10000,100000"), ok);
  c.paces = NumberList(o.Text("paces").value_or("36000,361000,0"), ok);
  c.consumers = o.Text("consumers").value_or("abc");
  c.senderPath = o.Text("sender-path").value_or("raw");
  // --cli and --csv may be absent: without a CLI path consumer b is skipped, without a CSV path
  // only the table is printed.
  if (!ok || c.netns.empty() || c.nsDevice.empty() || c.device.empty() || c.devicePort.empty() ||
      c.localPort.empty() || c.binDir.empty()) {
    std::fprintf(stderr,
                 "usage: burst_runner --netns NS --ns-device IF --device IF --device-port P "
                 "--local-port L --bin-dir DIR [--cli PATH] [--csv PATH] [--counts LIST] "
                 "[--paces LIST] [--consumers abc] [--sender-path raw|udp]\n");
    return false;
  }
  return true;
}

// Known rates get short names for the table; any other rate shows as N/s.
std::string PaceName(long long rate) {
  if (rate == 36000) return "100M";
  if (rate == 361000) return "1G";
  if (rate == 0) return "unpaced";
  return std::to_string(rate) + "/s";
}

// The kernel's count of UDP datagrams dropped for a full receive buffer (this namespace).
long long ReceiveBufferErrors() {
  // The file lists each protocol as a line of names followed by a line of values, both starting
  // "Udp:" for UDP; the two are walked in step until RcvbufErrors, and 0 is returned when it is
  // not found.
  std::ifstream snmp("/proc/net/snmp");
  std::string names, values;
  while (std::getline(snmp, names)) {
    if (names.rfind("Udp:", 0) != 0 || !std::getline(snmp, values)) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value) {
      if (name == "RcvbufErrors") return std::stoll(value);
    }
  }
  return 0;
}

std::vector<std::string> ConsumerCommand(const Config& c, char consumer) {
  // Each consumer runs under measured_run, whose final output line TakeUsage splits off.
  std::vector<std::string> command{c.binDir + "/measured_run"};
  // 'a' is the bare receiver, 'b' the command-line tool searching with JSON output, any other
  // letter the window harness.
  switch (consumer) {
    case 'a':
      command.insert(command.end(), {c.binDir + "/bare_receiver", "--device", c.device,
                                     "--local-port", c.localPort, "--device-port", c.devicePort});
      break;
    case 'b':
      command.insert(command.end(), {c.cli, "--adapter", c.device, "--device-port", c.devicePort,
                                     "--local-port", c.localPort, "--json", "search"});
      break;
    default:
      command.insert(command.end(), {c.binDir + "/window_harness", "--device", c.device,
                                     "--local-port", c.localPort, "--device-port", c.devicePort});
  }
  return command;
}

// Splits off the last line, measured_run's "usage ..." report.
std::map<std::string, std::string> TakeUsage(std::string& output) {
  // One trailing newline is dropped before locating the last line: "a=1\nusage cpu_s=0.2\n" gives
  // start 4 and leaves "a=1\n". A last line not starting "usage " leaves output untouched and
  // yields an empty map.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  const auto start = output.rfind('\n') == std::string::npos ? 0 : output.rfind('\n') + 1;
  if (output.compare(start, 6, "usage ") != 0) return {};
  auto usage = ParseReportLine(output.substr(start));
  output.erase(start);
  return usage;
}

// The command-line tool's JSON: the rows it listed.
bool CountCliRows(const std::string& output, long long& rows, std::string& note) {
  try {
    const auto document = nlohmann::json::parse(output);
    // at throws when the document has no "modules" key, and that lands in the same note as a parse
    // failure.
    rows = static_cast<long long>(document.at("modules").size());
    return true;
  } catch (const std::exception& e) {
    note = std::string("unreadable output: ") + e.what();
    return false;
  }
}

// Fills the consumer's own figures from what it printed and how it ended.
void ReadConsumer(char consumer, ChildProcess& child, Measurement& m, std::int64_t& doneNs) {
  std::int64_t firstLineEndNs = 0;
  // firstLineEndNs receives when the first output line ended; only consumer b uses it, as its
  // completion time.
  std::string output = child.ReadRest(180'000, firstLineEndNs);
  child.Wait(5'000);
  auto usage = TakeUsage(output);
  if (!usage.count("maxrss_kb")) {
    m.note = "no usage report";
    return;
  }
  // These measured_run figures hold for a and b; c replaces CPU below with its own report.
  m.cpuSeconds = std::stod(usage["cpu_s"]);
  m.maxRssKb = std::stol(usage["maxrss_kb"]);
  if (consumer == 'b') {
    m.ok = CountCliRows(output, m.received, m.note);
    // The JSON document is one line, printed in pieces as rows arrive and closed when the
    // search completes.
    doneNs = firstLineEndNs;
    return;
  }
  // The consumer's own report is its first output line.
  auto pairs = ParseReportLine(output.substr(0, output.find('\n')));
  if (!pairs.count("received")) {
    // The note gives the exit status when nothing was printed, otherwise the first line, often a
    // FAILED message.
    m.note = output.empty() ? "no report (exit " + usage["exit"] + ")"
                            : output.substr(0, output.find('\n'));
    return;
  }
  m.ok = true;
  m.received = std::stoll(pairs["received"]);
  doneNs = std::stoll(pairs["done_ns"]);
  if (consumer == 'c') {
    m.cpuSeconds = std::stod(pairs["cpu_s"]);  // from the click on: start-up is not the burst
    m.memoryGrowthMb = std::stod(pairs["grow_kb"]) / 1024.0;
    m.longestStallMs = std::stod(pairs["stall_ms"]);
  }
}

// The order matters: the consumer is started only after the sender prints "ready", so its search
// request is not sent before the sender listens, and the drop counter is read just before and
// after the consumer runs.
Measurement MeasureCase(const Config& c, long long count, long long rate, char consumer) {
  Measurement m;
  m.count = static_cast<std::uint32_t>(count);
  m.pace = PaceName(rate);
  m.consumer = consumer;
  std::string error;
  ChildProcess sender;
  if (!sender.Start({"ip", "netns", "exec", c.netns, c.binDir + "/burst_sender", "--device",
                     c.nsDevice, "--port", c.devicePort, "--count", std::to_string(count), "--rate",
                     std::to_string(rate), "--wait-ms", "30000", "--path", c.senderPath},
                    {}, error)) {
    m.note = error;
    return m;
  }
  const auto ready = sender.ReadLine(10'000);
  if (!ready || ready->rfind("ready", 0) != 0) {
    m.note = "sender: " + ready.value_or("no ready line");
    return m;
  }
  // RcvbufErrors is a namespace-wide running total, so only the difference across the run is kept.
  const long long dropsBefore = ReceiveBufferErrors();
  ChildProcess child;
  if (!child.Start(ConsumerCommand(c, consumer), {"QT_QPA_PLATFORM=offscreen"}, error)) {
    m.note = error;
    return m;
  }
  std::int64_t doneNs = 0;
  ReadConsumer(consumer, child, m, doneNs);
  m.kernelDrops = ReceiveBufferErrors() - dropsBefore;
  // A consumer that failed may never have asked, leaving the sender waiting for a request, so it
  // is killed rather than read for up to a minute.
  if (!m.ok) sender.Kill();
  auto report = ParseReportLine(sender.ReadLine(60'000).value_or(""));
  sender.Wait(5'000);
  if (!report.count("sent")) {
    if (m.ok) m.note = "sender did not report";
    m.ok = false;
    return m;
  }
  m.sent = std::stoll(report["sent"]);
  m.sentRate = std::stod(report["rate"]);
  const std::int64_t lastNs = std::stoll(report["last_ns"]);
  // Both times come from MonotonicNs in their own processes; done at 5.2e9 ns and last send at
  // 5.0e9 ns give 0.2 s.
  if (doneNs > 0) m.completionS = static_cast<double>(doneNs - lastNs) / 1e9;
  return m;
}

// The first three fields are the 1, 5 and 15 minute load averages.
std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Each consumer through a search that nobody answers (no sender): what it costs whatever the
// count (its start, the search's four seconds of waiting; the window: from the click on, with
// the harness's own stall timer), and for the window how long its event loop stalls anyway.
std::map<char, double> MeasureAtRest(const Config& c) {
  std::map<char, double> cpu;
  for (const char consumer : c.consumers) {
    // Same skip rules as the measured runs, so rest figures and rows cover the same consumers.
    if ((consumer == 'b' && c.cli.empty()) || consumer < 'a' || consumer > 'c') continue;
    std::fprintf(stderr, "-- no answer, consumer=%c\n", consumer);
    ChildProcess child;
    std::string error;
    if (!child.Start(ConsumerCommand(c, consumer), {"QT_QPA_PLATFORM=offscreen"}, error)) continue;
    Measurement m;
    std::int64_t unused = 0;
    ReadConsumer(consumer, child, m, unused);
    if (!m.ok || m.received != 0) {
      std::printf("no answer, %c: FAILED %s\n", consumer, m.note.c_str());
      continue;
    }
    cpu[consumer] = m.cpuSeconds;
    std::printf("no answer, %c: cpu_s=%.6f", consumer, m.cpuSeconds);
    if (m.longestStallMs) std::printf(" longest stall %.1f ms", *m.longestStallMs);
    std::printf("\n");
  }
  return cpu;
}

// Rest runs come first, then every count, pace and consumer in that nesting order, each row taking
// its consumer's rest CPU when there is one.
int Run(const Config& c) {
  std::printf("load average before: %s\n", LoadAverage().c_str());
  const std::map<char, double> atRest = MeasureAtRest(c);
  std::vector<Measurement> rows;
  for (const long long count : c.counts) {
    for (const long long rate : c.paces) {
      for (const char consumer : c.consumers) {
        if ((consumer == 'b' && c.cli.empty()) || consumer < 'a' || consumer > 'c') continue;
        std::fprintf(stderr, "-- N=%lld pace=%s consumer=%c\n", count, PaceName(rate).c_str(),
                     consumer);
        rows.push_back(MeasureCase(c, count, rate, consumer));
        if (atRest.count(consumer)) rows.back().restCpuSeconds = atRest.at(consumer);
      }
    }
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  // stdout is flushed before the table is written through std::cout, so the load lines come out
  // ahead of it.
  std::fflush(stdout);
  PrintTable(rows, std::cout);
  if (!c.csv.empty()) {
    if (!WriteCsv(rows, c.csv)) {
      std::fprintf(stderr, "burst_runner: cannot write %s\n", c.csv.c_str());
      return 1;
    }
    std::printf("CSV: %s\n", c.csv.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace nw::bench

// Bad options end with exit status 2, before any process is started.
int main(int argc, char** argv) {
  nw::bench::Config config;
  if (!nw::bench::ReadConfig(argc, argv, config)) return 2;
  return nw::bench::Run(config);
}
