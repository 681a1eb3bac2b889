// The page shows every outcome code the server can send in both of its languages: a code without a
// label would reach the user as "Failed (code)".
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "operations/outcome.h"

namespace nw {
namespace {

std::string PageTexts() {
  std::ifstream in(NW_PAGE_TEXTS);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PageTexts, EveryOutcomeCodeHasALabelInBothLanguages) {
  const std::string texts = PageTexts();
  const std::size_t zh = texts.find("\n  zh: {");
  ASSERT_NE(zh, std::string::npos) << "no zh section in " << NW_PAGE_TEXTS;
  const std::string english = texts.substr(0, zh);
  const std::string chinese = texts.substr(zh);
  for (int i = 0;; ++i) {
    const std::string code(OutcomeName(static_cast<OutcomeCode>(i)));
    if (code == "unknown") break;
    if (code == "started") continue;  // a beginning, never an answer's outcome
    const std::string key = " " + code + ": \"";
    EXPECT_NE(english.find(key), std::string::npos) << code << " has no English label";
    EXPECT_NE(chinese.find(key), std::string::npos) << code << " has no Chinese label";
  }
}

}  // namespace
}  // namespace nw
