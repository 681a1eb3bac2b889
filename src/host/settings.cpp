#include "settings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "ini_lines.h"
#include "protocol/decimal.h"
#include "protocol/udp_socket.h"
#include "settings_io.h"
#include "settings_text.h"

namespace nw {
namespace {

// The section, its keys (the field table's) and their defaults. The name is read under
// "module_Name" and written under "module_name".
constexpr const char* kSection = "Internet";
constexpr const char* kNameKeyRead = "module_Name";
constexpr const char* kNameKey = SpecOf(ModuleField::kName).iniKey.data();
constexpr const char* kWorkModeKey = SpecOf(ModuleField::kMode).iniKey.data();
constexpr const char* kModuleIpKey = SpecOf(ModuleField::kIp).iniKey.data();
constexpr const char* kMaskKey = SpecOf(ModuleField::kMask).iniKey.data();
constexpr const char* kGatewayKey = SpecOf(ModuleField::kGateway).iniKey.data();
constexpr const char* kModulePortKey = SpecOf(ModuleField::kPort).iniKey.data();
constexpr const char* kTargetIpKey = SpecOf(ModuleField::kTargetIp).iniKey.data();
constexpr const char* kTargetPortKey = SpecOf(ModuleField::kTargetPort).iniKey.data();

constexpr const char* kDefaultName = "NET MODULE";
constexpr const char* kDefaultModuleIp = "192.168.1.1";
constexpr const char* kDefaultMask = "255.255.255.0";
constexpr const char* kDefaultGateway = "192.168.1.2";
constexpr const char* kDefaultTargetIp = "192.168.1.3";
constexpr std::uint32_t kDefaultPort = 1124;

constexpr std::size_t kAddressChars = 15;  // room the profile reader gives an address text

// The form's keys in the first [Internet] section of a file, as the profile reader finds them.
class FormSection {
 public:
  explicit FormSection(std::string_view contents)
      : lines_(ScanIniLines(contents)), section_(FindFirstSection(lines_, kSection)) {}

  std::optional<std::string_view> Lookup(const char* key) const {
    if (!section_) return std::nullopt;
    const auto at = FindEntry(lines_, *section_, key);
    if (!at) return std::nullopt;
    return lines_[*at].value;
  }

 private:
  std::vector<IniLine> lines_;
  std::optional<IniSection> section_;
};

std::string_view TextOr(const FormSection& ini, const char* key, const char* fallback) {
  return ini.Lookup(key).value_or(fallback);
}

std::uint32_t IntegerOr(const FormSection& ini, const char* key, std::uint32_t fallback) {
  const auto text = ini.Lookup(key);
  return text ? ReadProfileUnsigned(*text) : fallback;
}

ModuleParams ReadForm(const FormSection& ini) {
  ModuleParams form;
  form.name = std::string(TextOr(ini, kNameKeyRead, kDefaultName).substr(0, kNameSize));
  form.workMode =
      static_cast<int>(std::min<std::uint32_t>(IntegerOr(ini, kWorkModeKey, 0), INT_MAX));
  form.moduleIp = ReadProfileAddress(TextOr(ini, kModuleIpKey, kDefaultModuleIp));
  form.subnetMask = ReadProfileAddress(TextOr(ini, kMaskKey, kDefaultMask));
  form.gateway = ReadProfileAddress(TextOr(ini, kGatewayKey, kDefaultGateway));
  form.modulePort = IntegerOr(ini, kModulePortKey, kDefaultPort);
  form.targetIp = ReadProfileAddress(TextOr(ini, kTargetIpKey, kDefaultTargetIp));
  form.targetPort = IntegerOr(ini, kTargetPortKey, kDefaultPort);
  return form;
}

using KeyValue = std::pair<const char*, std::string>;

// The eight keys in their write order, each with its value as an entry line carries it.
std::array<KeyValue, 8> FormEntries(const ModuleParams& form) {
  return {{{kNameKey, EntryValueText(SingleLine(form.name))},
           {kWorkModeKey, std::to_string(form.workMode)},
           {kModuleIpKey, FormatIpv4(form.moduleIp)},
           {kMaskKey, FormatIpv4(form.subnetMask)},
           {kGatewayKey, FormatIpv4(form.gateway)},
           {kModulePortKey, std::to_string(form.modulePort)},
           {kTargetIpKey, FormatIpv4(form.targetIp)},
           {kTargetPortKey, std::to_string(form.targetPort)}}};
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
  const FileText file = ReadBoundedFile(path, kMaxSettingsFileBytes);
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
