#include "settings.h"

#include <algorithm>
#include <climits>

// Narrow text only, stored as the bytes it came as, with ASCII-only case folding of names on
// every platform.
#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
// Debian's header keeps the template bodies behind this switch; this is the one user.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "protocol/platform.h"
#include "settings_io.h"
#include "settings_text.h"

namespace nw {
namespace {

// The section, its keys and their defaults.
constexpr const char* kSection = "Internet";
constexpr const char* kNameKeyRead = "module_Name";
constexpr const char* kNameKey = "module_name";
constexpr const char* kWorkModeKey = "work_type";
constexpr const char* kModuleIpKey = "module_ip";
constexpr const char* kMaskKey = "mask";
constexpr const char* kGatewayKey = "getway";
constexpr const char* kModulePortKey = "module_port";
constexpr const char* kTargetIpKey = "dest_ip";
constexpr const char* kTargetPortKey = "dest_port";

constexpr const char* kDefaultName = "NET MODULE";
constexpr const char* kDefaultModuleIp = "192.168.1.1";
constexpr const char* kDefaultMask = "255.255.255.0";
constexpr const char* kDefaultGateway = "192.168.1.2";
constexpr const char* kDefaultTargetIp = "192.168.1.3";
constexpr std::uint32_t kDefaultPort = 1124;

constexpr std::size_t kAddressChars = 15;  // room the profile reader gives an address text

void Configure(CSimpleIniA& ini) {
  ini.SetSpaces(false);   // key=value, as the platform's profile writer puts it
  ini.SetQuotes(true);    // "value" reads without its quotes
  ini.SetMultiKey(true);  // a repeated key reads its first value and survives a save
}

std::optional<std::string_view> Lookup(const CSimpleIniA& ini, const char* key) {
  const char* value = ini.GetValue(kSection, key, nullptr);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

std::string_view TextOr(const CSimpleIniA& ini, const char* key, const char* fallback) {
  return Lookup(ini, key).value_or(fallback);
}

std::uint32_t IntegerOr(const CSimpleIniA& ini, const char* key, std::uint32_t fallback) {
  const auto text = Lookup(ini, key);
  return text ? ReadProfileUnsigned(*text) : fallback;
}

ModuleParams ReadForm(const CSimpleIniA& ini) {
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

// The key as the file already spells it, so that replacing its value keeps its spelling.
std::string SpellingInFile(const CSimpleIniA& ini, const char* key) {
  CSimpleIniA::TNamesDepend keys;
  ini.GetAllKeys(kSection, keys);
  const SI_GenericNoCase<char> less;
  for (const auto& k : keys) {
    if (!less(k.pItem, key) && !less(key, k.pItem)) return k.pItem;
  }
  return key;
}

bool Set(CSimpleIniA& ini, const char* key, const std::string& value) {
  const std::string spelling = SpellingInFile(ini, key);
  return ini.SetValue(kSection, spelling.c_str(), value.c_str(), nullptr, true) >= 0;
}

// The eight keys in their write order.
bool WriteForm(CSimpleIniA& ini, const ModuleParams& form) {
  return Set(ini, kNameKey, SingleLine(form.name)) &&
         Set(ini, kWorkModeKey, std::to_string(form.workMode)) &&
         Set(ini, kModuleIpKey, FormatIpv4(form.moduleIp)) &&
         Set(ini, kMaskKey, FormatIpv4(form.subnetMask)) &&
         Set(ini, kGatewayKey, FormatIpv4(form.gateway)) &&
         Set(ini, kModulePortKey, std::to_string(form.modulePort)) &&
         Set(ini, kTargetIpKey, FormatIpv4(form.targetIp)) &&
         Set(ini, kTargetPortKey, std::to_string(form.targetPort));
}

}  // namespace

std::uint32_t ReadProfileUnsigned(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[i] - '0'), UINT32_MAX);
  }
  return negative ? 0 : static_cast<std::uint32_t>(value);
}

std::uint32_t ReadProfileAddress(std::string_view text) {
  const std::string cut(text.substr(0, kAddressChars));
  return ntohl(inet_addr(cut.c_str()));
}

ModuleParams DefaultSettings() { return ParseSettings({}); }

ModuleParams ParseSettings(std::string_view contents) {
  CSimpleIniA ini;
  Configure(ini);
  // Stray lines become comments: an unclosed section header would otherwise put the keys after
  // it into a section of its own. What parsed before a failure still counts.
  ini.LoadData(ProtectStrayLines(NulsAsLineBreaks(WithoutBom(contents))));
  return ReadForm(ini);
}

ModuleParams LoadSettingsFile(const std::string& path) {
  const FileText file = ReadBoundedFile(path, kMaxSettingsFileBytes);
  return file.status == FileReadStatus::Read ? ParseSettings(file.bytes) : DefaultSettings();
}

std::optional<std::string> UpdateSettingsText(std::string_view existing, const ModuleParams& form) {
  // A byte-order mark stays in front and out of the parser's way.
  const std::string_view bom = existing.substr(0, existing.size() - WithoutBom(existing).size());
  const std::string text = ProtectStrayLines(NulsAsLineBreaks(WithoutBom(existing)));
  const IniLayout layout = SplitIniLayout(text);
  CSimpleIniA ini;
  Configure(ini);
  if (!layout.body.empty() && ini.LoadData(layout.body) < 0) return std::nullopt;
  std::string out;
  if (!WriteForm(ini, form) || ini.Save(out, true) < 0) return std::nullopt;
#ifdef _WIN32
  // SimpleIni ends its lines with "\r\n" on Windows: start from "\n" as elsewhere, so that the
  // file's own line ends decide below.
  for (auto at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at)) {
    out.erase(at, 1);
  }
#endif
  out = std::string(bom) + RestoreStrayLines(layout.leading + out + layout.trailing);
  return UsesCrLf(text) ? WithCrLf(out) : out;
}

bool SaveSettingsFile(const std::string& path, const ModuleParams& form) {
  const FileText old = ReadBoundedFile(path, kMaxSettingsFileBytes);
  if (old.status != FileReadStatus::Read && old.status != FileReadStatus::Missing) return false;
  const auto text = UpdateSettingsText(old.bytes, form);
  return text && ReplaceFile(path, *text);
}

}  // namespace nw
