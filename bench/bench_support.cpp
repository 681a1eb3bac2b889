/*
 * Holds the helpers each benchmark program links: a monotonic nanosecond clock, this process's
 * resource usage, a map of --name value options, and a builder for space-separated name=value
 * report lines that ParseReportLine reads back. Options must be filled by Parse before Text or
 * Number give anything; Number reads through Text, and every ReportLine::Add overload ends in the
 * string one.
 */
#include "bench_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace nw::bench {

std::int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Seconds scaled into 64-bit nanoseconds; tv_sec 3 and tv_nsec 5 give 3000000005.
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

ProcessUsage SelfUsage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  // On Linux ru_maxrss is already in kilobytes, so it passes through unconverted.
  return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_maxrss};
}

long CurrentRssKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  if (!(statm >> size >> resident)) return 0;
  // statm counts pages; with 4096-byte pages, 1000 resident pages give 1000 * 4 = 4000 KB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool Options::Parse(int argc, char** argv, std::string& error) {
  // Steps by two so words are taken as pairs; a repeated name keeps its last value.
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    // Refuses a word without the prefix and a bare "--", which would leave an empty name.
    if (name.rfind("--", 0) != 0 || name.size() < 3) {
      error = "unexpected argument: " + name;
      return false;
    }
    if (i + 1 >= argc) {
      error = "missing value after " + name;
      return false;
    }
    values_[name.substr(2)] = argv[i + 1];
  }
  return true;
}

std::optional<std::string> Options::Text(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

long long Options::Number(const std::string& name, long long fallback, bool& ok) const {
  const auto text = Text(name);
  if (!text) return fallback;
  try {
    std::size_t used = 0;
    const long long value = std::stoll(*text, &used);
    // Only text read to its last character counts: "12x" uses 2 of 3 characters and falls through
    // to the error, as does any exception stoll throws for no digits or overflow.
    if (used == text->size()) return value;
  } catch (const std::exception&) {
  }
  std::fprintf(stderr, "--%s: not a number: %s\n", name.c_str(), text->c_str());
  ok = false;
  return fallback;
}

ReportLine& ReportLine::Add(const std::string& name, long long value) {
  return Add(name, std::to_string(value));
}

ReportLine& ReportLine::Add(const std::string& name, double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", value);
  return Add(name, std::string(text));
}

ReportLine& ReportLine::Add(const std::string& name, const std::string& value) {
  // A space only goes between pairs, never before the first.
  if (!text_.empty()) text_ += ' ';
  text_ += name + '=' + value;
  return *this;
}

void ReportLine::Print() const {
  std::printf("%s\n", text_.c_str());
  std::fflush(stdout);
}

std::map<std::string, std::string> ParseReportLine(const std::string& line) {
  std::map<std::string, std::string> pairs;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const auto equals = word.find('=');
    // Words without '=' are skipped; the value is everything after the first '='.
    if (equals != std::string::npos) pairs[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return pairs;
}

}  // namespace nw::bench
