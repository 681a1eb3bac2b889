// Arbitrary settings-file contents: loading never fails; saving a form over them keeps the form
// readable exactly as saved, stays within the size the reader reads, and leaves every line after
// the first [Internet] section byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/ini_lines.h"
#include "host/settings.h"
#include "host/settings_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The text from the line after the first [Internet] section on; empty when there is none.
std::string_view AfterFirstSection(std::string_view contents) {
  const std::string_view text = nw::WithoutBom(contents);
  const auto lines = nw::ScanIniLines(text);
  const auto section = nw::FindFirstSection(lines, "Internet");
  if (!section || section->last == lines.size()) return {};
  return text.substr(lines[section->last].begin);
}

void SaveOver(std::string_view contents, const nw::ModuleParams& form) {
  const auto updated = nw::UpdateSettingsText(contents, form);
  if (!updated) return;
  Check(updated->size() <= nw::kMaxSettingsFileBytes);
  Check(nw::ParseSettings(*updated) == form);
  const std::string_view kept = AfterFirstSection(contents);
  Check(updated->size() >= kept.size());
  Check(std::string_view(*updated).substr(updated->size() - kept.size()) == kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  const nw::ModuleParams loaded = nw::ParseSettings(contents);
  Check(loaded.name.size() <= nw::kNameSize);

  nw::ModuleParams form{.name = "saved name",
                        .mode = 2,
                        .ip = 0x0A000001,
                        .mask = 0xFFFF0000,
                        .gateway = 0x0A0000FE,
                        .port = 502,
                        .targetIp = 0x0A000002,
                        .targetPort = 8080};
  SaveOver(contents, form);
  // A name from the input's first bytes, as a form can hold it: blanks, quotes, '=' and ';'.
  form.name = nw::SingleLine(contents.substr(0, nw::kNameSize));
  SaveOver(contents, form);
  return 0;
}
