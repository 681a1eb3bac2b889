// Keeps the module name box to what the presenter's rule lets it hold.
#pragma once

#include <QValidator>
#include <functional>
#include <string>

namespace nw {

class ModuleNameValidator : public QValidator {
  Q_OBJECT

 public:
  ModuleNameValidator(std::function<bool(const std::string&)> fits, QObject* parent)
      : QValidator(parent), fits_(std::move(fits)) {}
  State validate(QString& input, int& pos) const override;

 private:
  std::function<bool(const std::string&)> fits_;
};

}  // namespace nw
