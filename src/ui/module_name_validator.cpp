/*
 * Accepts the text when fits_ holds for its UTF-8 bytes, otherwise rejects the edit.
 */
#include "module_name_validator.h"

namespace nw {

QValidator::State ModuleNameValidator::validate(QString& input, int& /*pos*/) const {
  return fits_(input.toStdString()) ? Acceptable : Invalid;
}

}  // namespace nw
