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
  // The same consumer's CPU seconds for a search that nobody answers (the window: from the click
  // on): what it costs whatever the count, its start and its four seconds of waiting.
  std::optional<double> restCpuSeconds;

  double LossPercent() const;
  std::optional<double> CpuPerThousand() const;
  // Microseconds of CPU per answer received beyond the consumer's cost at rest.
  std::optional<double> NetMicrosPerAnswer() const;
};

// Prints the table: one line per measurement, (b) and (c) with ratios to the (a) of the same
// count and pace: cpu_x_a of the CPU per answer net of each one's cost at rest, tot_x_a of the
// whole CPU per answer.
void PrintTable(const std::vector<Measurement>& rows, std::ostream& out);
bool WriteCsv(const std::vector<Measurement>& rows, const std::string& path);

}  // namespace nw::bench
