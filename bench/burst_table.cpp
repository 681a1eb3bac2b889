/*
 * Turns a list of Measurement rows into a fixed-width text table and a CSV file. Cells formats
 * each row's own figures and, for consumers other than 'a', adds comparisons with the successful
 * 'a' row of the same count and pace, which Baseline finds. A figure that is absent prints as "-".
 * A failed row yields only four cells: the table prints its note after the first three columns,
 * and the CSV pads the row with empty cells to the full column count.
 */
#include "burst_table.h"

#include <cstdio>
#include <fstream>
#include <ostream>

namespace nw::bench {
namespace {

// Linear search for the first successful 'a' row with the same count and pace. When none matches
// it returns null, so every comparison cell of that case prints as "-".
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

// Absent when either side is missing or the base is zero or negative, so a zero baseline prints
// "-" and is never divided by. For example, 6.0 over 2.0 gives 3.0.
std::optional<double> Ratio(std::optional<double> value, std::optional<double> base) {
  if (!value || !base || *base <= 0) return std::nullopt;
  return *value / *base;
}

struct Comparison {
  std::optional<double> lossDelta, cpuRatio, totalCpuRatio, rssRatio;
};

// 'a' rows are never compared, and a failed row or a missing baseline gives all four fields empty.
// lossDelta is in percentage points: a loss of 1.5% against 0.5% prints "+1.00".
Comparison Compare(const std::vector<Measurement>& rows, const Measurement& m) {
  const Measurement* a = m.consumer == 'a' ? nullptr : Baseline(rows, m);
  if (a == nullptr || !m.ok) return {};
  return {m.LossPercent() - a->LossPercent(),
          Ratio(m.NetMicrosPerAnswer(), a->NetMicrosPerAnswer()),
          Ratio(m.CpuPerThousand(), a->CpuPerThousand()),
          Ratio(static_cast<double>(m.maxRssKb), static_cast<double>(a->maxRssKb))};
}

const char* kHeadings[] = {"N",        "pace",   "consumer",     "sent",    "sent/s",    "received",
                           "loss%",    "kdrops", "cpu_s/1k",     "net_us",  "maxrss_MB", "grow_MB",
                           "stall_ms", "done_s", "loss_pp_vs_a", "cpu_x_a", "tot_x_a",   "rss_x_a"};
// 18 columns; Cells must return its cells in this order, and TableLine keeps one width per column.
constexpr std::size_t kColumns = std::size(kHeadings);

std::vector<std::string> Cells(const std::vector<Measurement>& rows, const Measurement& m) {
  const char* names[] = {"a bare", "b cli", "c window"};
  // The consumer letter picks the label by offset from 'a', so 'b' picks "b cli".
  const std::string consumer = names[m.consumer - 'a'];
  if (!m.ok) {
    // Four cells only; PrintTable and WriteCsv tell a failed row apart by having fewer than
    // kColumns cells.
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
          Fixed(m.NetMicrosPerAnswer(), "%.2f"),
          Fixed(m.maxRssKb / 1024.0, "%.1f"),
          Fixed(m.memoryGrowthMb, "%.1f"),
          Fixed(m.longestStallMs, "%.1f"),
          Fixed(m.completionS, "%.3f"),
          Fixed(c.lossDelta, "%+.2f"),
          Fixed(c.cpuRatio, "%.2f"),
          Fixed(c.totalCpuRatio, "%.2f"),
          Fixed(c.rssRatio, "%.2f")};
}

}  // namespace

// With sent 1000 and received 990 this is 1.0; with nothing sent it is 0 rather than a division by
// zero.
double Measurement::LossPercent() const {
  if (sent <= 0) return 0;
  return 100.0 * static_cast<double>(sent - received) / static_cast<double>(sent);
}

std::optional<double> Measurement::CpuPerThousand() const {
  if (received <= 0) return std::nullopt;
  // CPU seconds per thousand answers received: 0.5 s over 2000 answers gives 0.25.
  return cpuSeconds * 1000.0 / static_cast<double>(received);
}

std::optional<double> Measurement::NetMicrosPerAnswer() const {
  if (received <= 0 || !restCpuSeconds) return std::nullopt;
  // For example, cpu 1.2 s, rest 0.2 s and 500000 received give (1.2 - 0.2) * 1e6 / 500000 = 2.0
  // us. It is absent without a rest figure or without answers.
  return (cpuSeconds - *restCpuSeconds) * 1e6 / static_cast<double>(received);
}

namespace {

// One line of the table: the first three cells left as they are, the rest right-aligned.
std::string TableLine(const std::vector<std::string>& cells) {
  // A negative width left-justifies the cell, so pace and consumer sit at the left and the rest at
  // the right; a cell wider than its width is not cut.
  static const int kWidths[kColumns] = {7, -7, -9, 7, 7, 8, 6, 6, 8, 7, 9, 7, 8, 7, 12, 7, 7, 7};
  std::string line;
  char cell[128];
  // Stops at the shorter of the cells and the columns, so the three-cell head of a failed row is
  // accepted.
  for (std::size_t i = 0; i < cells.size() && i < kColumns; ++i) {
    std::snprintf(cell, sizeof cell, "%s%*s", i ? " " : "", kWidths[i], cells[i].c_str());
    line += cell;
  }
  return line + "\n";
}

}  // namespace

void PrintTable(const std::vector<Measurement>& rows, std::ostream& out) {
  out << TableLine(std::vector<std::string>(std::begin(kHeadings), std::end(kHeadings)));
  for (const Measurement& m : rows) {
    const std::vector<std::string> c = Cells(rows, m);
    if (c.size() < kColumns) {  // a failed case: its note after the first three cells
      std::string head = TableLine({c[0], c[1], c[2]});
      // Drops the newline so that the failure note continues the same line.
      head.pop_back();
      out << head << ' ' << c[3] << '\n';
    } else {
      out << TableLine(c);
    }
  }
}

bool WriteCsv(const std::vector<Measurement>& rows, const std::string& path) {
  std::ofstream csv(path);
  if (!csv) return false;
  for (std::size_t i = 0; i < kColumns; ++i) csv << (i ? "," : "") << kHeadings[i];
  csv << '\n';
  for (const Measurement& m : rows) {
    std::vector<std::string> c = Cells(rows, m);
    // Pads a failed row with empty cells so that every CSV line has kColumns fields.
    c.resize(kColumns);
    for (std::size_t i = 0; i < c.size(); ++i) csv << (i ? "," : "") << c[i];
    csv << '\n';
  }
  // False when any write into the stream failed.
  return static_cast<bool>(csv);
}

}  // namespace nw::bench
