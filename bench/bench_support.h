// Small helpers shared by the burst benchmark's programs: the clock every figure is read from,
// command-line options of the form --name value, and the report line each program prints.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace nw::bench {

// CLOCK_MONOTONIC in nanoseconds: one clock for every process and namespace of a run.
std::int64_t MonotonicNs();

// CPU seconds (user + system, every thread) and peak resident size of this process so far.
struct ProcessUsage {
  double cpuSeconds = 0;
  long maxRssKb = 0;
};
ProcessUsage SelfUsage();
// Resident size right now, from /proc/self/statm.
long CurrentRssKb();

// "--name value" pairs. A bare "--name" at the end, or a word without "--", makes it fail.
class Options {
 public:
  bool Parse(int argc, char** argv, std::string& error);
  std::optional<std::string> Text(const std::string& name) const;
  // The value as a number, or `fallback` when absent; false in `ok` when present but unreadable.
  long long Number(const std::string& name, long long fallback, bool& ok) const;

 private:
  std::map<std::string, std::string> values_;
};

// One report line: "name=value name=value ..." on stdout, flushed at once.
class ReportLine {
 public:
  ReportLine& Add(const std::string& name, long long value);
  ReportLine& Add(const std::string& name, double value);
  ReportLine& Add(const std::string& name, const std::string& value);
  void Print() const;

 private:
  std::string text_;
};

// Parses a report line back into its pairs.
std::map<std::string, std::string> ParseReportLine(const std::string& line);

}  // namespace nw::bench
