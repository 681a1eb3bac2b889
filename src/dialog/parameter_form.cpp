#include "parameter_form.h"

#include "protocol/decimal.h"

namespace nw {

std::string ParameterForm::NameText(CodePage page) {
  nameShown_ = ModuleBytesToUtf8(name, page);
  return nameShown_;
}

std::string ParameterForm::NameBytes(const std::string& shown, CodePage page) const {
  // Untouched since it was set: the very bytes, even ones the code page cannot show.
  if (shown == nameShown_) return name;
  return Utf8ToModuleBytes(shown, page).value_or(name);
}

void ParameterForm::NameRead(const std::string& shown, CodePage page) {
  name = NameBytes(shown, page);
  nameShown_ = shown;
}

void ParameterForm::Assign(const ModuleParams& params) {
  name = params.name;
  workMode = IsWorkModeIndex(params.workMode) ? params.workMode : -1;
  modulePort = params.modulePort;
  targetPort = params.targetPort;
}

std::optional<std::uint32_t> ReadNumberBox(const std::string& text) {
  return ReadUnsignedDecimal(text, DecimalRule::kNumberBox);
}

std::optional<std::uint16_t> ReadPortNumber(const std::string& text) {
  const std::optional<std::uint32_t> number = ReadNumberBox(text);
  if (!number || *number > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*number);
}

bool ModuleNameFits(const std::string& utf8, CodePage page) {
  const std::optional<std::string> bytes = Utf8ToModuleBytes(utf8, page);
  return bytes && bytes->size() <= kNameSize;
}

}  // namespace nw
