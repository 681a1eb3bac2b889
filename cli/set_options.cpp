/*
 * Builds the `set` options from the field table and turns what was typed into ConfigChanges.
 * AddSetOptions binds one option per field to the SetTexts slot indexed by that field. After
 * parsing, ReadChanges reads each typed slot, in table order, into its member of the changes and
 * stops at the first failure. It then checks the IP and the gateway. Every refusal is printed
 * through UsageError before false is returned.
 */
#include "set_options.h"

#include <algorithm>
#include <type_traits>

#include "command_support.h"
#include "report/value_text.h"
#include "report/visible_text.h"
#include "text/text_catalogue.h"

namespace nw::cli {
namespace {

// One typed field into the changes; false after printing what was wrong with it.
bool ReadChange(const FieldSpec& spec, const std::string& text, CodePage page, ConfigChanges& c) {
  const std::string option = FieldOption(spec);
  bool ok = true;
  // VisitField hands over the optional member for `spec.field`. Value is the type it holds, taken
  // from decltype(*value).
  VisitField(c, spec.field, [&](const FieldSpec&, auto& value) {
    using Value = std::decay_t<decltype(*value)>;
    // A text field is parsed as a module name in the code page. Any other field is read as a
    // number of the field's kind and cast to the member's type.
    if constexpr (std::is_same_v<Value, std::string>) {
      value = ParseModuleNameArgument(text, page);
      if (!value) {
        UsageError(option + " \"" + VisibleText(text) + "\": " + ModuleNameProblem(text, page));
      }
    } else {
      const auto number = ParseFieldNumber(spec.kind, text);
      if (number) value = static_cast<Value>(*number);
      if (!number) UsageError(option + " \"" + text + "\": " + FieldNumberExpected(spec.kind));
    }
    // The result follows whether the member holds a value after the parse.
    ok = value.has_value();
  });
  return ok;
}

// A module IP or gateway no module can take; false after printing why.
bool Usable(bool gateway, const SetTexts& texts, const ConfigChanges& c) {
  const ModuleField field = gateway ? ModuleField::kGateway : ModuleField::kIp;
  const std::optional<std::uint32_t>& address = gateway ? c.gateway : c.ip;
  if (!address) return true;
  // An empty reason means the address is usable.
  const std::string why = UnusableAddressText(gateway, *address);
  if (why.empty()) return true;
  // This is dereferenced without a check, so an address set in `c` requires that its option was
  // typed.
  const std::string& text = *texts[static_cast<std::size_t>(field)];
  UsageError(FieldOption(SpecOf(field)) + " \"" + text + "\": " + why);
  return false;
}

}  // namespace

std::string FieldOption(const FieldSpec& spec) {
  std::string option = "--" + std::string(spec.key);
  // The key's underscores become dashes: "target_port" gives "--target-port".
  std::replace(option.begin(), option.end(), '_', '-');
  return option;
}

std::string FieldHelp(const FieldSpec& spec) {
  std::string label = Text(FieldLabel(spec.field), Language::kEnglish);
  // A trailing colon is dropped: "Target Port:" becomes "Target Port".
  if (!label.empty() && label.back() == ':') label.pop_back();
  switch (spec.kind) {
    case FieldKind::kText:
      return label + " (at most " + std::to_string(spec.size) + " bytes in the module code page)";
    case FieldKind::kWorkMode:
      return label + ": TCP_Server, TCP_Client, UDP_Server, UDP_Client or 0-3";
    case FieldKind::kIpv4:
      return label + " (an IPv4 address)";
    case FieldKind::kPort:
      return label + " (0-65535)";
  }
  // Reached only for a kind the switch does not list.
  return label;
}

void AddSetOptions(CLI::App& set, SetTexts& texts) {
  for (const FieldSpec& spec : kModuleFields) {
    // CLI11 writes each typed value into its slot of `texts`, so `texts` must outlive the parse.
    // An option that is not typed leaves its slot empty.
    set.add_option(FieldOption(spec), texts[static_cast<std::size_t>(spec.field)], FieldHelp(spec));
  }
}

bool ReadChanges(const SetTexts& texts, CodePage page, ConfigChanges& c) {
  for (const FieldSpec& spec : kModuleFields) {
    const auto& text = texts[static_cast<std::size_t>(spec.field)];
    if (text && !ReadChange(spec, *text, page, c)) return false;
  }
  // The IP is checked before the gateway. The gateway is checked only if the IP passed, because &&
  // stops at the first false.
  return Usable(false, texts, c) && Usable(true, texts, c);
}

}  // namespace nw::cli
