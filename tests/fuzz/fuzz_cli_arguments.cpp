// Any text handed to the command line's MAC, address, port, number, work-mode and name readers;
// what they accept must come back unchanged from its own text form. The same text shown on a
// terminal holds no control character, and quoted for JSON reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "protocol/packet.h"
#include "report/csv.h"
#include "report/json_text.h"
#include "report/value_text.h"
#include "report/visible_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Readers(std::string_view text) {
  using namespace nw;
  if (const auto mac = ParseMacArgument(text)) {
    Check(ParseMacArgument(nw::FormatMacText(*mac)) == mac);
  }
  if (const auto ip = ParseIpv4Argument(text)) {
    Check(ParseIpv4Argument(nw::FormatIpv4(*ip)) == ip);
  }
  if (const auto port = ParsePortArgument(text)) {
    Check(ParsePortArgument(std::to_string(*port)) == port);
  }
  if (const auto port = ParseCommPortArgument(text)) {
    Check(*port != 0 && ParsePortArgument(text) == port);
  }
  if (const auto n = ParseNumberArgument(text, 1, 3600000)) {
    Check(*n >= 1 && *n <= 3600000 && ParseNumberArgument(std::to_string(*n), 1, 3600000) == n);
  }
  if (const auto mode = ParseWorkModeArgument(text)) {
    Check(*mode >= 0 && *mode <= 3);
    Check(ParseWorkModeArgument(nw::kWorkModeNames[*mode]) == mode);
  }
  for (const nw::CodePage page : nw::kModuleCodePages) {
    if (const auto name = ParseModuleNameArgument(text, page)) {
      Check(name->size() <= nw::kNameSize && name->find('\0') == std::string::npos);
    } else {
      Check(!ModuleNameProblem(text, page).empty());
    }
  }
}

void Texts(std::string_view text) {
  const std::string shown = nw::VisibleText(text);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto c = static_cast<unsigned char>(shown[i]);
    Check(c >= 0x20 && c != 0x7F);
    // No C1 control (U+0080-U+009F) written as UTF-8 either.
    if (c == 0xC2 && i + 1 < shown.size()) {
      const auto next = static_cast<unsigned char>(shown[i + 1]);
      Check(next < 0x80 || next > 0x9F);
    }
  }
  // The escapes read back exactly, and so does a spreadsheet-safe cell.
  Check(nw::ReadVisibleText(shown) == text);
  Check(nw::ReadSpreadsheetSafe(nw::SpreadsheetSafe(text)) == text);
  std::string library;
  try {
    library = nlohmann::json(std::string(text)).dump();
  } catch (const nlohmann::json::exception&) {
    return;  // not UTF-8: the command line quotes only decoded text
  }
  Check(nw::JsonQuoted(text) == library);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Readers(text);
  Texts(text);
  return 0;
}
