// Plan files: CSV with a header row, or JSON (a list of objects), both with the key mac and the
// keys of the field table (name, mode, ip, ...). An empty cell, "" or null keeps the module's
// value. Names are UTF-8 text in the file and module bytes in a plan.
//
// A backup adds two keys: block (the 42 bytes read, as 84 hex digits) and code_page (the Windows
// code page its name was read in, which then reads the entry's name too). Such an entry restores
// its block byte for byte; a readable value that differs from the block's is a person's edit and
// wins for its field. The cells of a CSV backup are written SpreadsheetSafe and read back so.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/plan.h"
#include "protocol/codepage.h"

namespace nw {

enum class PlanFormat { kCsv, kJson };

// A plan is bounded: a site's plan is far smaller, and /dev/zero or a wrong file must end in a
// message, not in all the memory there is. A reader of a plan file need not read further.
inline constexpr std::size_t kMaxPlanBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxPlanModules = 65535;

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

// The plan in the text; a text over kMaxPlanBytes or a plan of more than kMaxPlanModules entries
// is refused as too large.
PlanFileContents ParsePlan(std::string_view text, PlanFormat format, CodePage page);

// The entries as a plan file: the fields each entry gives; for an entry with a block also every
// field its block holds that text can show, the block and the code page.
std::string WritePlan(const std::vector<PlanEntry>& entries, PlanFormat format, CodePage page);

// What is wrong, as one sentence (the line is printed before it).
std::string DescribeProblem(const PlanProblem& problem);

}  // namespace nw
