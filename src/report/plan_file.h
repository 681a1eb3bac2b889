// Plan files: CSV with a header row, or JSON (a list of objects), both with the keys mac, name,
// mode, ip, mask, gateway, port, target_ip and target_port. An empty cell, "" or null keeps the
// module's value. Names are UTF-8 text in the file and module bytes in a plan.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/plan.h"

namespace nw {

enum class PlanFormat { kCsv, kJson };

// CSV for a name ending in .csv (any case); otherwise JSON. When reading, a file whose name says
// neither is JSON if its first non-blank character is '['.
PlanFormat FormatForWriting(const std::string& path);
PlanFormat FormatForReading(const std::string& path, std::string_view text);

struct PlanFileError {
  int line = 0;  // 0: the file as a whole
  std::string message;
};

struct PlanFileContents {
  Plan plan;
  std::vector<PlanFileError> errors;  // every value that does not read, with its line
};

PlanFileContents ParsePlan(std::string_view text, PlanFormat format, bool chinese);

// The entries as a plan file: only the fields each entry gives. Names that the module code page
// cannot give back as text are the caller's to leave out.
std::string WritePlan(const std::vector<PlanEntry>& entries, PlanFormat format, bool chinese);

// What is wrong, as one sentence (the line is printed before it).
std::string DescribeProblem(const PlanProblem& problem);

}  // namespace nw
