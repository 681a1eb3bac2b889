// Text from the network as the command line prints it in JSON: quoted as the library quotes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/json_text.h"

namespace nw::cli {
namespace {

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
