// `search`: the rows as they arrive (or one CSV table at the end), the final Status line, and the
// modules whose address needs attention.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "command_support.h"
#include "commands.h"
#include "output.h"
#include "report/visible_text.h"
#include "text/text_catalogue.h"

namespace nw::cli {
namespace {

bool ContainsNoCase(const std::string& text, const std::string& part) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [&](char a, char b) {
           return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
         }) != text.end();
}

// Prints the rows as they arrive: tab-separated lines, or the elements of the JSON document's
// "modules" list, printed piece by piece. A CSV table waits for the end, when every module's
// warnings are known.
class SearchPrinter {
 public:
  SearchPrinter(const GlobalOptions& options, const SearchOptions& search)
      : json_(options.json),
        csv_(search.csv && !options.json),
        match_(search.match),
        language_(options.language),
        page_(options.codePage) {}

  void Found(const FoundModule& m) {
    const bool wanted = Wanted(m);
    shown_.push_back(wanted);
    if (!wanted) return;
    ++shownCount_;
    if (csv_) return;
    if (json_) {
      writer_.AppendRow(line_, m, page_);
      if (line_.size() >= kChunk) {
        PrintText(line_);
        line_.clear();
      }
      return;
    }
    PrintLine(VisibleText(ModuleBytesToUtf8(m.name, page_)) + "\t" +
              VisibleText(ModuleBytesToUtf8(m.ip, page_)) + "\t" + FormatMacText(m.mac));
  }

  void Status(const std::string& status) {
    if (!json_ && !csv_) PrintLine(status);
  }

  // The end: the CSV table, or the JSON list closed with status, outcome and warnings, or the
  // warnings on stderr.
  void Finish(const SearchReport& r, const std::string& status) {
    const auto shown = [&](std::size_t i) { return i < shown_.size() && shown_[i]; };
    if (csv_) {
      PrintLine(SearchCsvHeader());
      for (std::size_t i = 0; i < r.modules.size(); ++i) {
        if (shown(i)) PrintLine(SearchCsvRow(r.modules[i], r.conflicts[i], page_));
      }
      return;
    }
    std::vector<std::pair<FoundModule, ModuleConflicts>> warned;
    for (std::size_t i = 0; i < r.modules.size(); ++i) {
      if (shown(i) && r.conflicts[i].Any()) warned.emplace_back(r.modules[i], r.conflicts[i]);
    }
    if (json_) {
      PrintLine(line_ + writer_.End(r.ending.outcome, status, warned, page_));
      line_.clear();
      return;
    }
    FlushOutput();  // the rows and the Status line come before the warnings on a terminal
    for (const auto& [m, conflicts] : warned) {
      std::string why = ConflictText(conflicts.Flags(), language_);
      std::replace(why.begin(), why.end(), '\n', ' ');
      std::fprintf(stderr, "warning: %s %s: %s\n", FormatMacText(m.mac).c_str(),
                   VisibleText(ModuleBytesToUtf8(m.ip, page_)).c_str(), VisibleText(why).c_str());
    }
  }

  std::size_t shown() const { return shownCount_; }

 private:
  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

  bool Wanted(const FoundModule& m) const {
    return match_.empty() || ContainsNoCase(ModuleBytesToUtf8(m.name, page_), match_) ||
           ContainsNoCase(ModuleBytesToUtf8(m.ip, page_), match_) ||
           ContainsNoCase(FormatMacText(m.mac), match_);
  }

  bool json_;
  bool csv_;
  std::string match_;
  const Language language_;
  const CodePage page_;
  std::vector<bool> shown_;  // per answer: whether it is shown
  std::size_t shownCount_ = 0;
  SearchJsonWriter writer_;
  std::string line_;  // the JSON text not yet written
};

}  // namespace

int RunSearch(const GlobalOptions& options, const SearchOptions& search) {
  int exitCode = kExitOk;
  auto session = OpenSession(options, exitCode);
  if (!session) return exitCode;
  SearchPrinter printer(options, search);
  const SearchReport r = session->Search(
      [&printer](const std::vector<FoundModule>& batch) {
        for (const FoundModule& m : batch) printer.Found(m);
        FlushOutput();
      },
      [&printer, &options] {
        printer.Status(ComposeStatus(Text(TextId::Searching, options.language), options.language));
        FlushOutput();
      });
  const std::string status =
      EndingStatus(Operation::kSearch, r.ending, options.language, r.modules.empty());
  printer.Status(status);
  printer.Finish(r, status);
  if (r.ending.outcome.code == OutcomeCode::kNoAnswer) {
    PrintNoAnswerHint(*session, "no module answered");
  }
  if (r.ending.outcome.code == OutcomeCode::kInvalidPort) return kExitUsage;
  return printer.shown() == 0 ? kExitFailed : kExitOk;
}

}  // namespace nw::cli
