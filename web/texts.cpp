/*
 * Uses the start-failure report when the outcome has one, else the end report, and composes it, or
 * an empty report, into the status sentence.
 */
#include "texts.h"

namespace nw::web {

std::string StatusSentence(Operation operation, const ExchangeEnding& ending, Language language,
                           bool listEmpty) {
  std::optional<std::string> report = StartFailureReport(ending.outcome, language);
  if (!report) report = EndReport(operation, ending.outcome, ending.silence, listEmpty, language);
  return ComposeStatus(report.value_or(""), language);
}

}  // namespace nw::web
