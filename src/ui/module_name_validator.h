// Keeps the module name box to what fits the packet's name field: at most 21 bytes in the module
// code page, and only characters that code page has.
#pragma once

#include <QValidator>

namespace nw {

class ModuleNameValidator : public QValidator {
  Q_OBJECT

 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

}  // namespace nw
