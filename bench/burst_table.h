// The figures of one burst run and the table and CSV they are shown as.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace nw::bench {

struct Measurement {
  std::uint32_t count = 0;  // answers asked of the sender
  std::string pace;         // "100M", "1G" or "unpaced"
  char consumer = 'a';      // a: bare loop, b: command-line tool, c: window
  bool ok = false;          // the consumer ran and reported
  std::string note;         // why not, when it did not
  long long sent = 0;
  double sentRate = 0;  // answers per second actually sent
  long long received = 0;
  long long kernelDrops = 0;  // receive-buffer drops the kernel counted during the case
  double cpuSeconds = 0;
  long maxRssKb = 0;
  std::optional<double> memoryGrowthMb;  // window: resident growth from the click to the end
  std::optional<double> longestStallMs;  // window: longest gap of the event loop
  std::optional<double> completionS;     // last answer sent -> completion report

  double LossPercent() const;
  std::optional<double> CpuPerThousand() const;
};

// Prints the table: one line per measurement, (b) and (c) with ratios to the (a) of the same
// count and pace.
void PrintTable(const std::vector<Measurement>& rows, std::ostream& out);
bool WriteCsv(const std::vector<Measurement>& rows, const std::string& path);

}  // namespace nw::bench
