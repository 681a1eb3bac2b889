// Any text as a MAC text: read without reading past its end, and every MAC survives its own
// text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nw::MacAddress mac = nw::ParseMacText(text);
  if (nw::ParseMacText(nw::FormatMacText(mac)) != mac) std::abort();
  return 0;
}
