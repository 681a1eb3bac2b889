// Arbitrary settings-file contents: loading never fails, and saving a form over them keeps
// the form readable exactly as saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/settings.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  const nw::ModuleParams loaded = nw::ParseSettings(contents);
  Check(loaded.name.size() <= nw::kNameSize);

  const nw::ModuleParams form{"saved name", 2,   0x0A000001, 0xFFFF0000,
                              0x0A0000FE,   502, 0x0A000002, 8080};
  const auto updated = nw::UpdateSettingsText(contents, form);
  if (updated) Check(nw::ParseSettings(*updated) == form);
  return 0;
}
