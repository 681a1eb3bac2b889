#include "module_name_validator.h"

#include "protocol/codepage.h"
#include "protocol/packet.h"

namespace nw {

QValidator::State ModuleNameValidator::validate(QString& input, int& /*pos*/) const {
  const std::optional<std::string> bytes = Utf8ToModuleBytes(input.toStdString());
  if (!bytes || bytes->size() > kNameSize) return Invalid;
  return Acceptable;
}

}  // namespace nw
