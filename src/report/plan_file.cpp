#include "plan_file.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>

#include "value_text.h"
#include "csv.h"
#include "protocol/codepage.h"

namespace nw {
namespace {

using json = nlohmann::ordered_json;

constexpr char kMacKey[] = "mac";

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Collects the values of one entry; each problem is recorded with the entry's line.
class EntryReader {
 public:
  EntryReader(PlanEntry& entry, std::vector<PlanFileError>& errors, bool chinese)
      : entry_(entry), errors_(errors), chinese_(chinese) {}

  void Mac(const std::optional<std::string>& text) {
    if (!text || text->empty()) return Error("no mac");
    const auto mac = ParseMacArgument(*text);
    if (!mac) return Error("mac \"" + *text + "\": six two-digit hex numbers joined by ':' or '-'");
    entry_.mac = *mac;
  }

  // An empty value keeps the module's.
  void Field(PlanField field, const std::string& text) {
    if (text.empty()) return;
    switch (field) {
      case PlanField::kName:
        return Name(text);
      case PlanField::kMode:
        return Read(text, entry_.changes.mode, ParseWorkModeArgument, "mode",
                    "TCP_Server, TCP_Client, UDP_Server, UDP_Client or 0-3");
      case PlanField::kIp:
        return Read(text, entry_.changes.ip, ParseIpv4Argument, "ip", kAddress);
      case PlanField::kMask:
        return Read(text, entry_.changes.mask, ParseIpv4Argument, "mask", kAddress);
      case PlanField::kGateway:
        return Read(text, entry_.changes.gateway, ParseIpv4Argument, "gateway", kAddress);
      case PlanField::kPort:
        return Read(text, entry_.changes.port, ParsePortArgument, "port", kPort);
      case PlanField::kTargetIp:
        return Read(text, entry_.changes.targetIp, ParseIpv4Argument, "target_ip", kAddress);
      case PlanField::kTargetPort:
        return Read(text, entry_.changes.targetPort, ParsePortArgument, "target_port", kPort);
    }
  }

  void Error(const std::string& message) { errors_.push_back({entry_.line, message}); }

 private:
  static constexpr const char* kAddress = "not an IPv4 address (four numbers 0-255 joined by dots)";
  static constexpr const char* kPort = "not a port (a number 0-65535)";

  template <typename T, typename Parser>
  void Read(const std::string& text, std::optional<T>& out, Parser parse, const char* key,
            const char* expected) {
    out = parse(text);
    if (!out) Error(std::string(key) + " \"" + text + "\": " + expected);
  }

  void Name(const std::string& text) {
    const auto bytes = Utf8ToModuleBytes(text, ModuleCodePage(chinese_));
    const std::string codePage = CodePageName(ModuleCodePage(chinese_));
    if (!bytes) {
      return Error("name \"" + text + "\": holds characters that " + codePage +
                   " (the module code page) does not have");
    }
    if (bytes->size() > kNameSize) {
      return Error("name \"" + text + "\": " + std::to_string(bytes->size()) + " bytes in " +
                   codePage + ", at most 21");
    }
    entry_.changes.name = *bytes;
  }

  PlanEntry& entry_;
  std::vector<PlanFileError>& errors_;
  const bool chinese_;
};

// The header's columns: which key each cell belongs to. Nothing for a bad header.
std::optional<std::vector<std::optional<PlanField>>> ReadHeader(
    const CsvRecord& header, std::vector<PlanFileError>& errors) {
  std::vector<std::optional<PlanField>> columns;
  std::map<std::string, int> seen;
  bool ok = true;
  for (const std::string& cell : header.cells) {
    const std::string key = Lower(cell);
    if (++seen[key] == 2) {
      errors.push_back({header.line, "column \"" + cell + "\" appears twice"});
      ok = false;
    }
    if (key == kMacKey) {
      columns.emplace_back();
      continue;
    }
    const auto field = PlanFieldFromKey(key);
    if (!field) {
      errors.push_back({header.line, "unknown column \"" + cell +
                                         "\" (mac, name, mode, ip, mask, gateway, port, "
                                         "target_ip, target_port)"});
      ok = false;
    }
    columns.push_back(field);
  }
  if (seen[kMacKey] == 0) {
    errors.push_back({header.line, "the header row has no mac column"});
    ok = false;
  }
  if (!ok) return std::nullopt;
  return columns;
}

PlanFileContents ParseCsvPlan(std::string_view text, bool chinese) {
  PlanFileContents out;
  CsvError csvError;
  const auto records = ReadCsv(text, csvError);
  if (!records) {
    out.errors.push_back({csvError.line, csvError.message});
    return out;
  }
  if (records->empty()) {
    out.errors.push_back({0, "no header row (mac and the columns to set)"});
    return out;
  }
  const auto columns = ReadHeader(records->front(), out.errors);
  if (!columns) return out;
  for (std::size_t r = 1; r < records->size(); ++r) {
    const CsvRecord& record = (*records)[r];
    PlanEntry entry;
    entry.line = record.line;
    EntryReader reader(entry, out.errors, chinese);
    if (record.cells.size() != columns->size()) {
      reader.Error(std::to_string(record.cells.size()) + " cells where the header has " +
                   std::to_string(columns->size()));
      continue;
    }
    std::optional<std::string> mac;
    for (std::size_t c = 0; c < columns->size(); ++c) {
      if ((*columns)[c]) {
        reader.Field(*(*columns)[c], record.cells[c]);
      } else {
        mac = record.cells[c];
      }
    }
    reader.Mac(mac);
    out.plan.entries.push_back(std::move(entry));
  }
  return out;
}

// The line each JSON object and each key of it starts on, noted while the text is parsed.
struct JsonLines {
  std::vector<int> objects;
  std::vector<std::map<std::string, int>> keys;
};

// How far a parser reading through the text has come.
struct TextPosition {
  int line = 1;
  bool lastWasLineEnd = false;  // a number is known to end only once the next character is read
  int TokenLine() const { return lastWasLineEnd ? line - 1 : line; }
};

// Walks the text and counts lines, for a parser reading through it.
class LineCountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  LineCountingIterator(const char* at, TextPosition* position) : at_(at), position_(position) {}
  reference operator*() const { return *at_; }
  LineCountingIterator& operator++() {
    position_->lastWasLineEnd = *at_ == '\n';
    if (position_->lastWasLineEnd) ++position_->line;
    ++at_;
    return *this;
  }
  bool operator==(const LineCountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const LineCountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  TextPosition* position_;
};

std::string JsonValueText(const json& value, bool& ok) {
  ok = true;
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  ok = false;
  return "";
}

void ReadJsonEntry(const json& object, int line, const std::map<std::string, int>& keyLines,
                   bool chinese, PlanFileContents& out) {
  PlanEntry entry;
  entry.line = line;
  EntryReader reader(entry, out.errors, chinese);
  std::optional<std::string> mac;
  for (const auto& [key, value] : object.items()) {
    const auto at = keyLines.find(key);
    entry.line = at == keyLines.end() ? line : at->second;
    bool ok = true;
    const std::string text = JsonValueText(value, ok);
    const auto field = PlanFieldFromKey(key);
    if (!ok) {
      reader.Error("\"" + key + "\": must be text or a whole number");
    } else if (key == kMacKey) {
      mac = text;
    } else if (!field) {
      reader.Error("unknown key \"" + key +
                   "\" (mac, name, mode, ip, mask, gateway, port, target_ip, target_port)");
    } else {
      reader.Field(*field, text);
    }
  }
  entry.line = line;
  reader.Mac(mac);
  out.plan.entries.push_back(std::move(entry));
}

PlanFileContents ParseJsonPlan(std::string_view text, bool chinese) {
  PlanFileContents out;
  TextPosition position;
  JsonLines lines;
  // The parser calls back as soon as it has read a list element's first token or a key: the line
  // counted so far is that token's line. One entry per element, so lines follow the elements.
  const auto noteLines = [&](int depth, json::parse_event_t event, json& parsed) {
    using E = json::parse_event_t;
    if (depth == 1 && (event == E::object_start || event == E::array_start || event == E::value)) {
      lines.objects.push_back(position.TokenLine());
      lines.keys.emplace_back();
    } else if (depth == 2 && event == json::parse_event_t::key && !lines.keys.empty()) {
      lines.keys.back().emplace(parsed.get<std::string>(), position.TokenLine());
    }
    return true;
  };
  json document;
  try {
    document = json::parse(LineCountingIterator(text.data(), &position),
                           LineCountingIterator(text.data() + text.size(), &position), noteLines);
  } catch (const json::exception& e) {  // a syntax error, or a number too large for any type
    const std::string what = e.what();
    const std::size_t reason = what.find("syntax error");
    out.errors.push_back(
        {position.TokenLine(),
         "not valid JSON" + (reason == std::string::npos ? "" : ": " + what.substr(reason))});
    return out;
  }
  if (!document.is_array()) {
    out.errors.push_back({1, "a JSON plan is a list of objects, one per module"});
    return out;
  }
  for (std::size_t i = 0; i < document.size(); ++i) {
    const int objectLine = i < lines.objects.size() ? lines.objects[i] : 0;
    static const std::map<std::string, int> kNoKeys;
    const auto& keyLines = i < lines.keys.size() ? lines.keys[i] : kNoKeys;
    if (!document[i].is_object()) {
      out.errors.push_back({objectLine, "each module is an object of keys and values"});
      continue;
    }
    ReadJsonEntry(document[i], objectLine, keyLines, chinese, out);
  }
  return out;
}

std::string ModeText(int mode) { return kWorkModeNames[WorkModeFromByte(WorkModeToByte(mode))]; }

// The entry's given fields as text, keyed as in the files.
std::vector<std::pair<PlanField, std::string>> GivenTexts(const PlanEntry& entry, bool chinese) {
  const ConfigChanges& e = entry.changes;
  std::vector<std::pair<PlanField, std::string>> out;
  if (e.name)
    out.emplace_back(PlanField::kName, ModuleBytesToUtf8(*e.name, ModuleCodePage(chinese)));
  if (e.mode) out.emplace_back(PlanField::kMode, ModeText(*e.mode));
  if (e.ip) out.emplace_back(PlanField::kIp, FormatIpv4(*e.ip));
  if (e.mask) out.emplace_back(PlanField::kMask, FormatIpv4(*e.mask));
  if (e.gateway) out.emplace_back(PlanField::kGateway, FormatIpv4(*e.gateway));
  if (e.port) out.emplace_back(PlanField::kPort, std::to_string(*e.port));
  if (e.targetIp) out.emplace_back(PlanField::kTargetIp, FormatIpv4(*e.targetIp));
  if (e.targetPort) out.emplace_back(PlanField::kTargetPort, std::to_string(*e.targetPort));
  return out;
}

std::string WriteCsvPlan(const std::vector<PlanEntry>& entries, bool chinese) {
  std::string text = kMacKey;
  for (PlanField f : kPlanFields) text += std::string(",") + PlanFieldKey(f);
  text += "\n";
  for (const PlanEntry& e : entries) {
    std::map<PlanField, std::string> given;
    for (auto& [field, value] : GivenTexts(e, chinese)) given[field] = std::move(value);
    text += FormatMacText(e.mac);
    for (PlanField f : kPlanFields) text += "," + CsvCell(given[f]);
    text += "\n";
  }
  return text;
}

// One object per line, so an error in a file written here names the module's own line.
std::string WriteJsonPlan(const std::vector<PlanEntry>& entries, bool chinese) {
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PlanEntry& e = entries[i];
    json object = {{kMacKey, FormatMacText(e.mac)}};
    for (auto& [field, value] : GivenTexts(e, chinese)) {
      const bool number = field == PlanField::kPort || field == PlanField::kTargetPort;
      if (number) {
        object[PlanFieldKey(field)] = std::stoul(value);
      } else {
        object[PlanFieldKey(field)] = value;
      }
    }
    text +=
        (i == 0 ? "\n  " : ",\n  ") + object.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  text += entries.empty() ? "]\n" : "\n]\n";
  return text;
}

}  // namespace

PlanFormat FormatForWriting(const std::string& path) {
  const std::string lower = Lower(path);
  const bool csv = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".csv") == 0;
  return csv ? PlanFormat::kCsv : PlanFormat::kJson;
}

PlanFormat FormatForReading(const std::string& path, std::string_view text) {
  const std::string lower = Lower(path);
  const auto endsWith = [&](const char* ext) {
    const std::string e(ext);
    return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
  };
  if (endsWith(".csv")) return PlanFormat::kCsv;
  if (endsWith(".json")) return PlanFormat::kJson;
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '[' ? PlanFormat::kJson
                                                               : PlanFormat::kCsv;
}

PlanFileContents ParsePlan(std::string_view text, PlanFormat format, bool chinese) {
  return format == PlanFormat::kCsv ? ParseCsvPlan(text, chinese) : ParseJsonPlan(text, chinese);
}

std::string WritePlan(const std::vector<PlanEntry>& entries, PlanFormat format, bool chinese) {
  return format == PlanFormat::kCsv ? WriteCsvPlan(entries, chinese)
                                    : WriteJsonPlan(entries, chinese);
}

std::string DescribeProblem(const PlanProblem& p) {
  const std::string other = "line " + std::to_string(p.otherLine);
  switch (p.kind) {
    case PlanProblemKind::kNoModules:
      return "the plan names no module";
    case PlanProblemKind::kMacTwice:
      return "this MAC is already planned at " + other;
    case PlanProblemKind::kIpTwice:
      return "ip is already given to another module at " + other;
    case PlanProblemKind::kNameTooLong:
      return "name: more than 21 bytes in the module code page";
    case PlanProblemKind::kNameHasNul:
      return "name: holds a NUL character";
    case PlanProblemKind::kModeOutOfRange:
      return "mode: not 0-3";
    case PlanProblemKind::kBadMask:
      return "mask: not a subnet mask (ones, then zeros)";
    case PlanProblemKind::kNetworkAddress:
      return "ip is the network address of its mask";
    case PlanProblemKind::kBroadcastAddress:
      return "ip is the broadcast address of its mask";
  }
  return "problem";
}

}  // namespace nw
