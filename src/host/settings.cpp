#include "settings.h"

#include <algorithm>
#include <climits>
#include <type_traits>
#include <utility>

#include "ini_lines.h"
#include "protocol/decimal.h"
#include "protocol/udp_socket.h"
#include "settings_io.h"
#include "settings_text.h"

namespace nw {
namespace {

// The section; its keys and their defaults are the field table's.
constexpr const char* kSection = "Internet";

constexpr std::size_t kAddressChars = 15;  // room the profile reader gives an address text

// The form's keys in the first [Internet] section of a file, as the profile reader finds them.
class FormSection {
 public:
  explicit FormSection(std::string_view contents)
      : lines_(ScanIniLines(contents)), section_(FindFirstSection(lines_, kSection)) {}

  std::optional<std::string_view> Lookup(std::string_view key) const {
    if (!section_) return std::nullopt;
    const auto at = FindEntry(lines_, *section_, key);
    if (!at) return std::nullopt;
    return lines_[*at].value;
  }

 private:
  std::vector<IniLine> lines_;
  std::optional<IniSection> section_;
};

// A key's value, else the field's default. A port above 65535 is no port and reads as the
// default, never as another port.
template <typename Value>
void ReadField(const FormSection& ini, const FieldSpec& spec, Value& value) {
  const std::string_view text = ini.Lookup(spec.iniKey).value_or(spec.iniDefault);
  if constexpr (std::is_same_v<Value, std::string>) {
    value = std::string(text.substr(0, spec.size));
  } else if (spec.kind == FieldKind::kIpv4) {
    value = ReadProfileAddress(text);
  } else {
    const std::uint32_t number = ReadProfileUnsigned(text);
    const bool noPort = spec.kind == FieldKind::kPort && number > 0xFFFF;
    const std::uint32_t kept = noPort ? ReadProfileUnsigned(spec.iniDefault) : number;
    value = static_cast<Value>(std::min<std::uint32_t>(kept, INT_MAX));
  }
}

ModuleParams ReadForm(const FormSection& ini) {
  ModuleParams form;
  ForEachField(form, [&ini](const FieldSpec& spec, auto& value) { ReadField(ini, spec, value); });
  return form;
}

using KeyValue = std::pair<std::string_view, std::string>;

// The keys in their write order, each with its value as an entry line carries it.
std::vector<KeyValue> FormEntries(const ModuleParams& form) {
  std::vector<KeyValue> entries;
  ForEachField(form, [&entries](const FieldSpec& spec, const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
      entries.emplace_back(spec.iniKey, EntryValueText(SingleLine(value)));
    } else if (spec.kind == FieldKind::kIpv4) {
      entries.emplace_back(spec.iniKey, FormatIpv4(value));
    } else {
      entries.emplace_back(spec.iniKey, std::to_string(value));
    }
  });
  return entries;
}

// Appends "key=value" and the line break.
void AppendEntry(std::string& out, std::string_view key, const std::string& value,
                 const std::string& newline) {
  out.append(key).append("=").append(value).append(newline);
}

// Where keys missing from the section go: after its last entry, or after its header.
std::size_t LastEntryOrHeader(const std::vector<IniLine>& lines, const IniSection& section) {
  for (std::size_t i = section.last; i > section.first; --i) {
    if (lines[i - 1].kind == IniLineKind::kEntry) return i - 1;
  }
  return section.header;
}

// The form applied to the first [Internet] section as the platform's profile writer applies it:
// a key already there gets its new value in place (keeping its spelling), a missing key goes
// after the section's last entry. Every other byte of the text stays as it is.
std::string EditSection(std::string_view text, const std::vector<IniLine>& lines,
                        const IniSection& section, const ModuleParams& form,
                        const std::string& newline) {
  std::vector<std::optional<std::string>> replaced(lines.size());
  std::string added;
  for (const auto& [key, value] : FormEntries(form)) {
    if (const auto at = FindEntry(lines, section, key)) {
      replaced[*at] = std::string(lines[*at].name) + "=" + value;
    } else {
      AppendEntry(added, key, value, newline);
    }
  }
  const std::size_t insertAfter = LastEntryOrHeader(lines, section);
  std::string out;
  out.reserve(text.size() + added.size() + 64);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const IniLine& line = lines[i];
    if (replaced[i]) {
      out += *replaced[i];
    } else {
      out += text.substr(line.begin, line.end - line.begin);
    }
    out += text.substr(line.end, line.next - line.end);
    if (i == insertAfter && !added.empty()) {
      if (line.next == line.end) out += newline;  // the last line, without its break
      out += added;
    }
  }
  return out;
}

// A new [Internet] section with the eight keys at the end of the text.
std::string AppendSection(std::string_view text, const ModuleParams& form,
                          const std::string& newline) {
  std::string out(text);
  if (!EndsWithLineBreak(text)) out += newline;
  out.append("[").append(kSection).append("]").append(newline);
  for (const auto& [key, value] : FormEntries(form)) AppendEntry(out, key, value, newline);
  return out;
}

}  // namespace

std::uint32_t ReadProfileUnsigned(std::string_view text) {
  return ReadUnsignedDecimal(text, DecimalRule::kProfile).value_or(0);
}

std::uint32_t ReadProfileAddress(std::string_view text) {
  const std::string cut(text.substr(0, kAddressChars));
  return InetAddr(cut);
}

ModuleParams DefaultSettings() { return ParseSettings({}); }

ModuleParams ParseSettings(std::string_view contents) {
  return ReadForm(FormSection(WithoutBom(contents)));
}

ModuleParams LoadSettingsFile(const std::string& path) {
  bool unreadable = false;
  return LoadSettingsFile(path, unreadable);
}

ModuleParams LoadSettingsFile(const std::string& path, bool& unreadable) {
  const FileText file = ReadBoundedFile(path, kMaxSettingsFileBytes);
  unreadable = file.status != FileReadStatus::Read && file.status != FileReadStatus::Missing;
  return file.status == FileReadStatus::Read ? ParseSettings(file.bytes) : DefaultSettings();
}

std::optional<std::string> UpdateSettingsText(std::string_view existing, const ModuleParams& form) {
  // Byte-order marks stay in front and out of the way of the first line.
  const std::string_view text = WithoutBom(existing);
  const std::string_view bom = existing.substr(0, existing.size() - text.size());
  const std::string newline = UsesCrLf(text) ? "\r\n" : "\n";
  const std::vector<IniLine> lines = ScanIniLines(text);
  const auto section = FindFirstSection(lines, kSection);
  std::string out(bom);
  out += section ? EditSection(text, lines, *section, form, newline)
                 : AppendSection(text, form, newline);
  // A file the reader would refuse at the next start is not written at all.
  if (out.size() > kMaxSettingsFileBytes) return std::nullopt;
  return out;
}

bool SaveSettingsFile(const std::string& path, const ModuleParams& form) {
  const FileText old = ReadBoundedFile(path, kMaxSettingsFileBytes);
  if (old.status != FileReadStatus::Read && old.status != FileReadStatus::Missing) return false;
  const auto text = UpdateSettingsText(old.bytes, form);
  return text && WriteSettingsBytes(path, *text);
}

}  // namespace nw
