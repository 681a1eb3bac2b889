#include "plan_file.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "csv.h"
#include "operations/params_block.h"
#include "plan_keys.h"
#include "protocol/codepage.h"
#include "protocol/utf8.h"
#include "value_text.h"

namespace nw {
namespace {

using json = nlohmann::ordered_json;

// "(mac, name, mode, ..., block, code_page)": the keys a plan may hold, for a message.
std::string KeyList() {
  std::string list = std::string("(") + kMacKey;
  for (const FieldSpec& s : kModuleFields) list.append(", ").append(s.key);
  return list + ", " + kBlockKey + ", " + kCodePageKey + ")";
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A value from the file, quoted for a message: a long one is cut to a readable length (at a
// character's start), so a huge cell cannot flood the terminal.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 60;
  if (text.size() <= kShown) return "\"" + std::string(text) + "\"";
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "\"... (" + std::to_string(text.size()) +
         " bytes)";
}

// One module's values as the file gives them, before any is read.
struct RawEntry {
  int line = 0;
  std::optional<std::string> mac;
  struct Field {
    PlanField field;
    std::string text;
    int line;  // a JSON key's own line
  };
  std::vector<Field> fields;  // in the file's order
  std::string block;
  std::string codePage;
};

// Reads one entry's values; each problem is recorded with the entry's line.
class EntryReader {
 public:
  EntryReader(PlanEntry& entry, std::vector<PlanFileError>& errors, CodePage page)
      : entry_(entry), errors_(errors), page_(page) {}

  void Read(const RawEntry& raw) {
    entry_.line = errorLine_ = raw.line;
    CodePageOf(raw.codePage);
    Block(raw.block);
    for (const RawEntry::Field& f : raw.fields) {
      errorLine_ = f.line;
      Field(f.field, f.text);
    }
    errorLine_ = raw.line;
    Mac(raw.mac);
    // A backup's value equal to its block's is the block's: only what a person edited is a
    // change, and only a change must be an address a module may take.
    KeepOnlyEdits(entry_);
    for (const RawEntry::Field& f : raw.fields) {
      errorLine_ = f.line;
      if (f.field == PlanField::kIp) Usable(false, f.text, entry_.changes.ip, "ip");
      if (f.field == PlanField::kGateway) Usable(true, f.text, entry_.changes.gateway, "gateway");
    }
  }

 private:
  void Error(const std::string& message) { errors_.push_back({errorLine_, message}); }

  void Mac(const std::optional<std::string>& text) {
    if (!text || text->empty()) return Error("no mac");
    const auto mac = ParseMacArgument(*text);
    if (!mac)
      return Error("mac " + Quoted(*text) + ": six two-digit hex numbers joined by ':' or '-'");
    entry_.mac = *mac;
  }

  // The code page the entry's name is text in: its own (a backup's), else the module code page.
  void CodePageOf(const std::string& text) {
    if (text.empty()) return;
    const auto page = ParseCodePageArgument(text);
    if (!page) {
      return Error(std::string(kCodePageKey) + " " + Quoted(text) +
                   ": not a code page this program converts (874, 932, 936, 949, 950 or "
                   "1250-1258)");
    }
    page_ = *page;
    pageOwn_ = true;
  }

  void Block(const std::string& text) {
    if (text.empty()) return;
    entry_.block = ParseBlockHex(text);
    if (!entry_.block) {
      Error(std::string(kBlockKey) + " " + Quoted(text) + ": not " +
            std::to_string(2 * kParamsSize) + " hex digits (the " + std::to_string(kParamsSize) +
            " bytes a backup read)");
    }
  }

  // An empty value keeps the module's (a backup's: its block's).
  void Field(PlanField field, const std::string& text) {
    if (text.empty()) return;
    VisitField(entry_.changes, field, [&](const FieldSpec& spec, auto& value) {
      if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>) {
        Name(text);
      } else if (const auto number = ParseFieldNumber(spec.kind, text)) {
        value = static_cast<std::decay_t<decltype(*value)>>(*number);
      } else {
        Error(std::string(spec.key) + " " + Quoted(text) + ": " + FieldNumberExpected(spec.kind));
      }
    });
  }

  // A module IP or gateway in a range no module can take is refused with the reason.
  void Usable(bool gateway, const std::string& text, const std::optional<std::uint32_t>& address,
              const char* key) {
    if (!address) return;
    const std::string why = UnusableAddressText(gateway, *address);
    if (!why.empty()) Error(std::string(key) + " " + Quoted(text) + ": " + why);
  }

  void Name(const std::string& text) {
    if (!IsUtf8(text)) {
      return Error("name " + Quoted(text) + ": not UTF-8 text (save the file as UTF-8)");
    }
    const auto bytes = Utf8ToModuleBytes(text, page_);
    const std::string codePage = std::string(CodePageName(page_)) +
                                 (pageOwn_ ? " (its code_page)" : " (the module code page)");
    if (!bytes) {
      return Error("name " + Quoted(text) + ": holds characters that " + codePage +
                   " does not have");
    }
    if (bytes->size() > kNameSize) {
      return Error("name " + Quoted(text) + ": " + std::to_string(bytes->size()) + " bytes in " +
                   CodePageName(page_) + ", at most " + std::to_string(kNameSize));
    }
    entry_.changes.name = *bytes;
  }

  PlanEntry& entry_;
  std::vector<PlanFileError>& errors_;
  CodePage page_;
  bool pageOwn_ = false;
  int errorLine_ = 0;
};

// What a column or key holds.
struct Column {
  enum Kind { kMac, kField, kBlock, kCodePage, kUnknown } kind = kUnknown;
  PlanField field = PlanField::kName;
};

Column ColumnOf(const std::string& key) {
  if (key == kMacKey) return {Column::kMac};
  if (key == kBlockKey) return {Column::kBlock};
  if (key == kCodePageKey) return {Column::kCodePage};
  if (const auto field = PlanFieldFromKey(key)) return {Column::kField, *field};
  return {};
}

void Put(RawEntry& raw, const Column& column, std::string text, int line) {
  switch (column.kind) {
    case Column::kMac:
      raw.mac = std::move(text);
      break;
    case Column::kField:
      raw.fields.push_back({column.field, std::move(text), line});
      break;
    case Column::kBlock:
      raw.block = std::move(text);
      break;
    case Column::kCodePage:
      raw.codePage = std::move(text);
      break;
    case Column::kUnknown:
      break;
  }
}

PlanEntry ReadEntry(const RawEntry& raw, CodePage page, std::vector<PlanFileError>& errors) {
  PlanEntry entry;
  EntryReader(entry, errors, page).Read(raw);
  return entry;
}

// The header's columns. Nothing for a bad header.
std::optional<std::vector<Column>> ReadHeader(const CsvRecord& header,
                                              std::vector<PlanFileError>& errors) {
  std::vector<Column> columns;
  std::map<std::string, int> seen;
  bool ok = true;
  for (const std::string& cell : header.cells) {
    const std::string key = Lower(cell);
    if (++seen[key] == 2) {
      errors.push_back({header.line, "column " + Quoted(cell) + " appears twice"});
      ok = false;
    }
    columns.push_back(ColumnOf(key));
    if (columns.back().kind == Column::kUnknown) {
      errors.push_back({header.line, "unknown column " + Quoted(cell) + " " + KeyList()});
      ok = false;
    }
  }
  if (seen[kMacKey] == 0) {
    errors.push_back({header.line, "the header row has no mac column"});
    ok = false;
  }
  if (!ok) return std::nullopt;
  return columns;
}

bool HasBlockColumn(const std::vector<Column>& columns) {
  return std::any_of(columns.begin(), columns.end(),
                     [](const Column& c) { return c.kind == Column::kBlock; });
}

PlanFileContents ParseCsvPlan(std::string_view text, CodePage page) {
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
  // A backup's cells are written safe for a spreadsheet (SpreadsheetSafe): read them back so.
  const bool backup = HasBlockColumn(*columns);
  for (std::size_t r = 1; r < records->size(); ++r) {
    const CsvRecord& record = (*records)[r];
    if (record.cells.size() != columns->size()) {
      out.errors.push_back({record.line, std::to_string(record.cells.size()) +
                                             " cells where the header has " +
                                             std::to_string(columns->size())});
      continue;
    }
    RawEntry raw;
    raw.line = record.line;
    for (std::size_t c = 0; c < columns->size(); ++c) {
      const std::string& cell = record.cells[c];
      Put(raw, (*columns)[c], backup ? ReadSpreadsheetSafe(cell) : cell, record.line);
    }
    out.plan.entries.push_back(ReadEntry(raw, page, out.errors));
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
                   CodePage page, PlanFileContents& out) {
  RawEntry raw;
  raw.line = line;
  for (const auto& [key, value] : object.items()) {
    const auto at = keyLines.find(key);
    const int keyLine = at == keyLines.end() ? line : at->second;
    bool ok = true;
    std::string text = JsonValueText(value, ok);
    const Column column = ColumnOf(key);
    if (!ok) {
      out.errors.push_back({keyLine, Quoted(key) + ": must be text or a whole number"});
    } else if (column.kind == Column::kUnknown) {
      out.errors.push_back({keyLine, "unknown key " + Quoted(key) + " " + KeyList()});
    } else {
      Put(raw, column, std::move(text), keyLine);
    }
  }
  out.plan.entries.push_back(ReadEntry(raw, page, out.errors));
}

PlanFileContents ParseJsonPlan(std::string_view text, CodePage page) {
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
      // The parser keeps the last of a repeated key: a plan that says two things is refused.
      const std::string key = parsed.get<std::string>();
      if (!lines.keys.back().emplace(key, position.TokenLine()).second) {
        out.errors.push_back({position.TokenLine(), "key given twice: " + Quoted(key)});
      }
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
    out.errors.insert(out.errors.begin(), {1, "a JSON plan is a list of objects, one per module"});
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
    ReadJsonEntry(document[i], objectLine, keyLines, page, out);
  }
  return out;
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

PlanFileContents ParsePlan(std::string_view text, PlanFormat format, CodePage page) {
  // A byte-order mark of UTF-16 (little or big end first): the text is no UTF-8 at all.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return {{}, {{0, "UTF-16 text; save it as UTF-8"}}};
  }
  if (text.size() > kMaxPlanBytes) return {{}, {{0, "too large (a plan is at most 16 MiB)"}}};
  PlanFileContents contents =
      format == PlanFormat::kCsv ? ParseCsvPlan(text, page) : ParseJsonPlan(text, page);
  if (contents.errors.empty() && contents.plan.entries.size() > kMaxPlanModules) {
    contents.errors.push_back({0, "too large (" + std::to_string(contents.plan.entries.size()) +
                                      " modules; a plan is at most 65,535)"});
  }
  return contents;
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
    case PlanProblemKind::kUnusableIp:
      return "ip: no module should have an address in 0.x.x.x, 127.x.x.x or 224.0.0.0 and above";
    case PlanProblemKind::kUnusableGateway:
      return "gateway: no address in 0.x.x.x (but 0.0.0.0), 127.x.x.x or 224.0.0.0 and above";
  }
  return "problem";
}

}  // namespace nw
