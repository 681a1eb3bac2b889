#include "burst_table.h"

#include <cstdio>
#include <fstream>
#include <ostream>

namespace nw::bench {
namespace {

const Measurement* Baseline(const std::vector<Measurement>& rows, const Measurement& m) {
  for (const Measurement& r : rows) {
    if (r.consumer == 'a' && r.count == m.count && r.pace == m.pace && r.ok) return &r;
  }
  return nullptr;
}

std::string Fixed(std::optional<double> value, const char* format) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

std::optional<double> Ratio(std::optional<double> value, std::optional<double> base) {
  if (!value || !base || *base <= 0) return std::nullopt;
  return *value / *base;
}

struct Comparison {
  std::optional<double> lossDelta, cpuRatio, rssRatio;
};

Comparison Compare(const std::vector<Measurement>& rows, const Measurement& m) {
  const Measurement* a = m.consumer == 'a' ? nullptr : Baseline(rows, m);
  if (a == nullptr || !m.ok) return {};
  return {m.LossPercent() - a->LossPercent(), Ratio(m.CpuPerThousand(), a->CpuPerThousand()),
          Ratio(static_cast<double>(m.maxRssKb), static_cast<double>(a->maxRssKb))};
}

const char* kHeadings[] = {"N",      "pace",         "consumer", "sent",      "sent/s",  "received",
                           "loss%",  "kdrops",       "cpu_s/1k", "maxrss_MB", "grow_MB", "stall_ms",
                           "done_s", "loss_pp_vs_a", "cpu_x_a",  "rss_x_a"};

std::vector<std::string> Cells(const std::vector<Measurement>& rows, const Measurement& m) {
  const char* names[] = {"a bare", "b cli", "c window"};
  const std::string consumer = names[m.consumer - 'a'];
  if (!m.ok) {
    return {std::to_string(m.count), m.pace, consumer, "FAILED: " + m.note};
  }
  const Comparison c = Compare(rows, m);
  return {std::to_string(m.count),
          m.pace,
          consumer,
          std::to_string(m.sent),
          Fixed(m.sentRate, "%.0f"),
          std::to_string(m.received),
          Fixed(m.LossPercent(), "%.2f"),
          std::to_string(m.kernelDrops),
          Fixed(m.CpuPerThousand(), "%.4f"),
          Fixed(m.maxRssKb / 1024.0, "%.1f"),
          Fixed(m.memoryGrowthMb, "%.1f"),
          Fixed(m.longestStallMs, "%.1f"),
          Fixed(m.completionS, "%.3f"),
          Fixed(c.lossDelta, "%+.2f"),
          Fixed(c.cpuRatio, "%.2f"),
          Fixed(c.rssRatio, "%.2f")};
}

}  // namespace

double Measurement::LossPercent() const {
  if (sent <= 0) return 0;
  return 100.0 * static_cast<double>(sent - received) / static_cast<double>(sent);
}

std::optional<double> Measurement::CpuPerThousand() const {
  if (received <= 0) return std::nullopt;
  return cpuSeconds * 1000.0 / static_cast<double>(received);
}

void PrintTable(const std::vector<Measurement>& rows, std::ostream& out) {
  char line[512];
  std::snprintf(line, sizeof line,
                "%7s %-7s %-9s %7s %7s %8s %6s %6s %8s %9s %7s %8s %7s %12s %7s %7s\n",
                kHeadings[0], kHeadings[1], kHeadings[2], kHeadings[3], kHeadings[4], kHeadings[5],
                kHeadings[6], kHeadings[7], kHeadings[8], kHeadings[9], kHeadings[10],
                kHeadings[11], kHeadings[12], kHeadings[13], kHeadings[14], kHeadings[15]);
  out << line;
  for (const Measurement& m : rows) {
    const std::vector<std::string> c = Cells(rows, m);
    if (c.size() < 16) {
      std::snprintf(line, sizeof line, "%7s %-7s %-9s %s\n", c[0].c_str(), c[1].c_str(),
                    c[2].c_str(), c[3].c_str());
    } else {
      std::snprintf(
          line, sizeof line, "%7s %-7s %-9s %7s %7s %8s %6s %6s %8s %9s %7s %8s %7s %12s %7s %7s\n",
          c[0].c_str(), c[1].c_str(), c[2].c_str(), c[3].c_str(), c[4].c_str(), c[5].c_str(),
          c[6].c_str(), c[7].c_str(), c[8].c_str(), c[9].c_str(), c[10].c_str(), c[11].c_str(),
          c[12].c_str(), c[13].c_str(), c[14].c_str(), c[15].c_str());
    }
    out << line;
  }
}

bool WriteCsv(const std::vector<Measurement>& rows, const std::string& path) {
  std::ofstream csv(path);
  if (!csv) return false;
  for (std::size_t i = 0; i < std::size(kHeadings); ++i) csv << (i ? "," : "") << kHeadings[i];
  csv << '\n';
  for (const Measurement& m : rows) {
    std::vector<std::string> c = Cells(rows, m);
    c.resize(std::size(kHeadings));
    for (std::size_t i = 0; i < c.size(); ++i) csv << (i ? "," : "") << c[i];
    csv << '\n';
  }
  return static_cast<bool>(csv);
}

}  // namespace nw::bench
