// `search`: the rows as they arrive (or one CSV table at the end), the final Status line, and the
// modules whose address needs attention.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "command_support.h"
#include "commands.h"
#include "csv.h"
#include "json_text.h"
#include "operations/conflicts.h"
#include "operations/search.h"
#include "output.h"
#include "terminal_text.h"
#include "text/text_catalogue.h"

namespace nw::cli {
namespace {

// One found module as shown.
struct ShownModule {
  std::string name;
  std::string ip;
  std::string mac;
};

bool ContainsNoCase(const std::string& text, const std::string& part) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [&](char a, char b) {
           return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
         }) != text.end();
}

// Stable names of a module's conflicts, for scripts.
std::vector<std::string> ConflictCodes(const ModuleConflicts& c) {
  std::vector<std::string> codes;
  if (c.sharedWith > 0) codes.emplace_back("shared_ip");
  if (c.outsideSubnet) codes.emplace_back("outside_subnet");
  if (c.unreadableIp) codes.emplace_back("unreadable_ip");
  return codes;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : separator) + p;
  return text;
}

// Prints the rows as they arrive: tab-separated lines, or the elements of the JSON document's
// "modules" list, printed piece by piece so that no row is kept. A CSV table waits for the end,
// when every module's warnings are known.
class SearchPrinter {
 public:
  SearchPrinter(const GlobalOptions& options, const SearchOptions& search)
      : json_(options.json),
        csv_(search.csv && !options.json),
        match_(search.match),
        language_(options.language),
        page_(options.codePage) {}

  void Found(const FoundModule& m) {
    ShownModule shown{ModuleBytesToUtf8(m.name, page_), ModuleBytesToUtf8(m.ip, page_),
                      FormatMacText(m.mac)};
    found_.push_back({m.mac, m.ip, {}});
    const bool wanted = match_.empty() || ContainsNoCase(shown.name, match_) ||
                        ContainsNoCase(shown.ip, match_) || ContainsNoCase(shown.mac, match_);
    shownIndex_.push_back(wanted ? static_cast<int>(shown_) : -1);
    if (!wanted) return;
    ++shown_;
    if (csv_) {
      table_.push_back(std::move(shown));
    } else if (json_) {
      line_ += (shown_ == 1 ? "{\"modules\":[" : ",");
      line_ += "{\"name\":" + JsonQuoted(shown.name) + ",\"ip\":" + JsonQuoted(shown.ip) +
               ",\"mac\":" + JsonQuoted(shown.mac) + "}";
      if (line_.size() >= kChunk) {
        PrintText(line_);
        line_.clear();
      }
    } else {
      PrintLine(VisibleText(shown.name) + "\t" + VisibleText(shown.ip) + "\t" + shown.mac);
    }
  }

  void Status(const std::string& status) {
    if (!json_ && !csv_) PrintLine(status);
  }

  // The end: the CSV table, or the JSON list closed with status, outcome and warnings, or the
  // warnings on stderr.
  void Finish(const Ending& ending, const std::optional<AdapterSubnet>& subnet) {
    const std::vector<ModuleConflicts> conflicts = FindConflicts(found_, subnet);
    if (csv_) return PrintTable(conflicts);
    if (json_) return PrintJsonEnd(ending, conflicts);
    FlushOutput();  // the rows and the Status line come before the warnings on a terminal
    for (std::size_t i = 0; i < conflicts.size(); ++i) {
      if (shownIndex_[i] < 0 || !conflicts[i].Any()) continue;
      std::fprintf(stderr, "warning: %s %s: %s\n", FormatMacText(found_[i].mac).c_str(),
                   VisibleText(ModuleBytesToUtf8(found_[i].ip, page_)).c_str(),
                   VisibleText(ConflictSentences(conflicts[i])).c_str());
    }
  }

  std::size_t shown() const { return shown_; }
  std::size_t found() const { return found_.size(); }

 private:
  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

  std::string ConflictSentences(const ModuleConflicts& c) const {
    std::string text = ConflictText(c, language_);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  }

  void PrintTable(const std::vector<ModuleConflicts>& conflicts) {
    PrintLine("mac,name,ip,warnings");
    for (std::size_t i = 0; i < conflicts.size(); ++i) {
      if (shownIndex_[i] < 0) continue;
      const ShownModule& m = table_[static_cast<std::size_t>(shownIndex_[i])];
      PrintLine(m.mac + "," + CsvCell(m.name) + "," + CsvCell(m.ip) + "," +
                CsvCell(Joined(ConflictCodes(conflicts[i]), " ")));
    }
  }

  // The list closed, then status and outcome, then the warnings, written piece by piece.
  void PrintJsonEnd(const Ending& ending, const std::vector<ModuleConflicts>& conflicts) {
    if (shown_ == 0) line_ += "{\"modules\":[";
    json tail;
    AddEnding(tail, ending);
    std::string rest = tail.dump(-1, ' ', false, json::error_handler_t::replace);
    rest.pop_back();  // the closing brace: the warnings follow
    line_ += "]," + rest.substr(1) + ",\"warnings\":[";
    bool first = true;
    for (std::size_t i = 0; i < conflicts.size(); ++i) {
      if (shownIndex_[i] < 0 || !conflicts[i].Any()) continue;
      line_ += first ? "" : ",";
      first = false;
      line_ += "{\"mac\":" + JsonQuoted(FormatMacText(found_[i].mac)) +
               ",\"ip\":" + JsonQuoted(ModuleBytesToUtf8(found_[i].ip, page_)) + ",\"flags\":[";
      const std::vector<std::string> codes = ConflictCodes(conflicts[i]);
      for (std::size_t k = 0; k < codes.size(); ++k) line_ += (k ? ",\"" : "\"") + codes[k] + "\"";
      line_ += "]}";
      if (line_.size() >= kChunk) {
        PrintText(line_);
        line_.clear();
      }
    }
    PrintLine(line_ + "]}");
    line_.clear();
  }

  bool json_;
  bool csv_;
  std::string match_;
  Language language_;
  CodePage page_;
  std::vector<FoundModule> found_;  // MAC and IP of every answer, for the conflicts
  std::vector<int> shownIndex_;     // per answer: its place among the shown ones, or -1
  std::size_t shown_ = 0;
  std::vector<ShownModule> table_;  // the CSV table's rows
  std::string line_;                // the JSON line not yet written
};

}  // namespace

int RunSearch(const GlobalOptions& options, const SearchOptions& search) {
  auto session = Start(options);
  if (!session) return kExitUsage;
  SearchPrinter printer(options, search);
  Ending ending;
  if (!session->CheckPorts()) {
    ending = NotStarted({OutcomeCode::kInvalidPort}, options.language);
  } else {
    SearchEvents events;
    events.found = [&printer](std::vector<FoundModule>&& batch) {
      for (const FoundModule& m : batch) printer.Found(m);
      FlushOutput();
    };
    events.done = [&](const Outcome& outcome) {
      const auto report =
          EndReport(Operation::kSearch, outcome, true, printer.found() == 0, options.language);
      ending = {outcome, ComposeStatus(report.value_or(""), options.language)};
    };
    const Outcome started = StartSearch(session->context(), std::move(events));
    if (started.code != OutcomeCode::kStarted) {
      ending = NotStarted(started, options.language);
    } else {
      printer.Status(ComposeStatus(Text(TextId::Searching, options.language), options.language));
      FlushOutput();
      session->WaitUntilIdle();
    }
  }
  printer.Status(ending.status);
  const ExchangeContext& c = session->context();
  printer.Finish(ending, AdapterSubnetOf(c.adapter.ip, c.adapterMask));
  if (ending.outcome.code == OutcomeCode::kNoAnswer) {
    PrintNoAnswerHint(*session, "no module answered");
  }
  if (ending.outcome.code == OutcomeCode::kInvalidPort) return kExitUsage;
  return printer.shown() == 0 ? kExitFailed : kExitOk;
}

}  // namespace nw::cli
