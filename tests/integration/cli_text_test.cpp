// Text from the network as the command line prints it: escaped for a terminal, quoted for JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/json_text.h"
#include "terminal_text.h"

namespace nw::cli {
namespace {

TEST(VisibleText, ControlCharactersShowEscaped) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"Pump 7", "Pump 7"},
      {"泵站", "泵站"},
      {"a\tb", "a\\x09b"},
      {"line\nbreak\r", "line\\x0abreak\\x0d"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xC2\x85 \xC2\x9F", "c1 \\u0085 \\u009f"},
      {"not c1 \xC2\xA0", "not c1 \xC2\xA0"},  // U+00A0 is printable
      {"back\\slash", "back\\\\slash"},
      {"\\x41", "\\\\x41"},  // an escape in the name cannot pass for one of ours
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
}

// Printed piece by piece, a string reads exactly as the JSON library would write it.
TEST(JsonQuoted, WritesWhatTheJsonLibraryWrites) {
  const std::string texts[] = {
      "",         "Pump 7",   "泵站",        "quote \" and \\ backslash", "\b\f\n\r\t",
      "\x01\x1f", "del \x7f", "c1 \xC2\x85", std::string("nul\0x", 5),    "/slash",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(JsonQuoted(text), nlohmann::json(text).dump()) << text;
  }
}

}  // namespace
}  // namespace nw::cli
