// The search's JSON document, written piece by piece as text: its warnings read as WarningJson's
// objects, whatever bytes a module's IP text carries.
#include <gtest/gtest.h>

#include "report/result_json.h"

namespace nw {
namespace {

TEST(SearchJsonTest, WarningsReadAsTheirJsonObjects) {
  const std::vector<std::pair<FoundModule, ModuleConflicts>> warned = {
      {{{2, 0, 0, 0, 0, 1}, "10.0.0.1", "A"}, {.sharedWith = 1, .outsideSubnet = true}},
      {{{2, 0, 0, 0, 0, 2}, "\"q\\\x01\n\t\x7f", "B"}, {.unreadableIp = true}},
      {{{2, 0, 0, 0, 0, 3}, "\xB1\xC3", "C"}, {.unreadableIp = true, .sharedMac = true}},
  };
  for (const CodePage page : {CodePage::kWindows1252, CodePage::kGbk}) {
    SearchJsonWriter writer;
    const std::string text = writer.End({OutcomeCode::kCompleted}, "done", warned, page);
    const Json document = Json::parse(text);
    Json expected = Json::array();
    for (const auto& [module, conflicts] : warned) {
      expected.push_back(WarningJson(module, conflicts, page));
    }
    EXPECT_EQ(document.at("warnings"), expected) << text;
    const std::string warnings = text.substr(text.find("\"warnings\":"));
    EXPECT_EQ(warnings, "\"warnings\":" + JsonLine(expected) + "}") << "byte for byte";
  }
}

}  // namespace
}  // namespace nw
