// Any text handed to the command line's MAC, address, port, work-mode and name readers; what
// they accept must come back unchanged from its own text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "arguments.h"
#include "protocol/packet.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nw::cli;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto mac = ParseMacArgument(text)) {
    Check(ParseMacArgument(nw::FormatMacText(*mac)) == mac);
  }
  if (const auto ip = ParseIpv4Argument(text)) {
    Check(ParseIpv4Argument(nw::FormatIpv4(*ip)) == ip);
  }
  if (const auto port = ParsePortArgument(text)) {
    Check(ParsePortArgument(std::to_string(*port)) == port);
  }
  if (const auto mode = ParseWorkModeArgument(text)) {
    Check(*mode >= 0 && *mode <= 3);
    Check(ParseWorkModeArgument(nw::kWorkModeNames[*mode]) == mode);
  }
  for (bool chinese : {false, true}) {
    if (const auto name = ParseModuleNameArgument(text, chinese)) {
      Check(name->size() <= nw::kNameSize);
    }
  }
  return 0;
}
