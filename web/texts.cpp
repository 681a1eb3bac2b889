#include "texts.h"

#include "dialog/text_catalogue.h"

namespace nw::web {

std::string StatusSentence(Operation operation, const ExchangeEnding& ending, bool listEmpty) {
  std::optional<std::string> report = StartFailureReport(ending.outcome);
  if (!report) report = EndReport(operation, ending.outcome, ending.silence, listEmpty);
  return ComposeStatus(report.value_or(""));
}

bool ChineseMessages(CodePage page) { return page == CodePage::kGbk; }

CodePage LocaleCodePage() { return ModuleCodePage(LocaleIsSimplifiedChinese()); }

}  // namespace nw::web
