// Plan files: CSV and JSON read back what was written, and every bad file names its line.
#include "report/plan_file.h"

#include <gtest/gtest.h>

#include "report/csv.h"
#include "report/plan_output.h"

// GCC 12 takes the empty name of a designated initialiser in these case tables for an
// uninitialised std::optional<std::string> (a false positive of its flow analysis).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace nw::cli {
namespace {

// First octet in the high byte: Ip(10, 0, 0, 1) is 0x0A000001, the form the entries compare
// against.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// Only the last MAC octet varies, so each entry built here has its own MAC and no changes.
PlanEntry Entry(std::uint8_t last) {
  PlanEntry e;
  e.mac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, last};
  return e;
}

// Entries with awkward names and every field, some fields left out.
std::vector<PlanEntry> Awkward(bool chinese) {
  std::vector<PlanEntry> entries;
  // The first set mixes a comma and quotes, a newline, leading and trailing spaces, a name of
  // exactly 21 bytes, a backslash and a leading '='. The second holds a GBK-encoded name and one
  // with a comma and quotes.
  const std::vector<std::string> names =
      chinese ? std::vector<std::string>{"\xD2\xBB\xBA\xC5\xB1\xC3\xD5\xBE", "A,\"B\""}  // GBK
              : std::vector<std::string>{"Caf\xE9, \"Nord\"",  "line\nbreak", " padded ",
                                         std::string(21, 'x'), "back\\slash", "=1+2"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    PlanEntry e = Entry(static_cast<std::uint8_t>(i));
    e.changes.name = names[i];
    // Even entries get all eight fields, replacing the name-only changes above; odd ones keep just
    // a name. Port 0 at i = 0 and 65535 otherwise cover both ends of the range, and mode is i % 4,
    // so 0 or 2.
    if (i % 2 == 0) {
      e.changes = {.name = names[i],
                   .mode = static_cast<int>(i % 4),
                   .ip = Ip(10, 0, 0, static_cast<std::uint32_t>(i + 1)),
                   .mask = Ip(255, 255, 255, 0),
                   .gateway = Ip(10, 0, 0, 254),
                   .port = static_cast<std::uint16_t>(i == 0 ? 0 : 65535),
                   .targetIp = Ip(172, 16, 0, 9),
                   .targetPort = 9000};
    }
    entries.push_back(e);
  }
  // An entry with nothing but a MAC checks that an empty row survives both formats.
  PlanEntry macOnly = Entry(0xFF);
  entries.push_back(macOnly);
  return entries;
}

void ExpectSameIgnoringLines(std::vector<PlanEntry> got, std::vector<PlanEntry> expected) {
  // ParsePlan records the line each entry came from, which the written entries do not have, so
  // lines are zeroed before comparing.
  for (PlanEntry& e : got) e.line = 0;
  EXPECT_EQ(got, expected);
}

TEST(PlanFileTest, WrittenPlansReadBackTheSame) {
  for (const bool chinese : {false, true}) {
    for (const PlanFormat format : {PlanFormat::kCsv, PlanFormat::kJson}) {
      const std::vector<PlanEntry> entries = Awkward(chinese);
      // Each name set is written in the code page its bytes belong to: GBK for the second set,
      // Windows-1252 for the first.
      const std::string text =
          WritePlan(entries, format, (chinese ? CodePage::kGbk : CodePage::kWindows1252));
      const PlanFileContents back =
          ParsePlan(text, format, (chinese ? CodePage::kGbk : CodePage::kWindows1252));
      SCOPED_TRACE(text);
      // The message reads errors.front() only when the assertion fails, which is when errors is
      // not empty.
      ASSERT_TRUE(back.errors.empty())
          << back.errors.front().line << ": " << back.errors.front().message;
      ExpectSameIgnoringLines(back.plan.entries, entries);
    }
  }
}

// "Pump", TCP_Server, 10.0.0.1/24, gateway 10.0.0.254, port 8000, target 10.0.0.9:9000; a byte
// after the name's NUL that no readable field shows.
ParamsBlock PumpBlock() {
  return {'P', 'u', 'm', 'p', 0, 0,   0,    0,    0,  0, 0, 0, 0,    0,
          0,   0,   0,   0,   0, 0,   0x77, 0,    10, 0, 0, 1, 255,  255,
          255, 0,   10,  0,   0, 254, 0x40, 0x1F, 10, 0, 0, 9, 0x28, 0x23};
}

// A backup's entry read back: a value equal to its block's is the block's; a value a person
// edited is a change and wins for its field; an emptied cell gives the block's value back.
TEST(BackupFileTest, EditedValuesWinTheirFieldOnly) {
  // The entry carries only a block, so every readable cell in the written file comes from it.
  PlanEntry saved = Entry(1);
  saved.block = PumpBlock();
  const std::string file = WritePlan({saved}, PlanFormat::kCsv, CodePage::kWindows1252);
  ASSERT_NE(file.find(",Pump,TCP_Server,10.0.0.1,"), std::string::npos) << file;
  const auto edited = [&file](const std::string& from, const std::string& to) {
    std::string text = file;
    // Only the first occurrence is replaced, so each `from` below is chosen to match just the cell
    // meant.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* what;
    std::string text;
    ConfigChanges changes;
  } cases[] = {
      {"nothing edited", file, {}},
      {"the port edited", edited(",8000,", ",1234,"), {.port = 1234}},
      {"the name edited", edited(",Pump,", ",Tank,"), {.name = "Tank"}},
      {"the mode edited", edited("TCP_Server", "udp_client"), {.mode = 3}},
      {"the name emptied: the block's", edited(",Pump,", ",,"), {}},
      {"the gateway edited to none", edited("10.0.0.254", "0.0.0.0"), {.gateway = 0}},
  };
  for (const auto& c : cases) {
    // Read with GBK though written with Windows-1252; these ASCII cells read the same in either.
    const PlanFileContents read = ParsePlan(c.text, PlanFormat::kCsv, CodePage::kGbk);
    ASSERT_TRUE(read.errors.empty()) << c.what << ": " << read.errors.front().message;
    ASSERT_EQ(read.plan.entries.size(), 1u);
    EXPECT_EQ(read.plan.entries[0].changes, c.changes) << c.what;
    // The block comes back whole in every case: edits go only to changes.
    EXPECT_EQ(read.plan.entries[0].block, PumpBlock()) << c.what;
  }
  // An edited address is a person's value: refused where a hand-written plan is.
  const PlanFileContents loopback =
      ParsePlan(edited("10.0.0.1,", "127.0.0.1,"), PlanFormat::kCsv, CodePage::kWindows1252);
  ASSERT_FALSE(loopback.errors.empty());
  // A loopback address is refused with a message naming the value and the 127.x.x.x rule.
  EXPECT_NE(loopback.errors[0].message.find("ip \"127.0.0.1\": 127.x.x.x"), std::string::npos);
}

// The code page a backup was read in reads its names, whatever the module code page of the run.
TEST(BackupFileTest, NamesReadInTheirOwnCodePage) {
  // The name is stored as UTF-8 with code_page 1252, so it must come back as the single
  // Windows-1252 byte even though the run's code page is GBK.
  const std::string csv = "mac,name,code_page\n02:00:00:00:00:01,caf\xC3\xA9,1252\n";
  const std::string json = R"([{"mac":"02:00:00:00:00:01","name":"caf)"
                           "\xC3\xA9"
                           R"(","code_page":1252}])";
  for (const auto& [text, format] :
       {std::pair{csv, PlanFormat::kCsv}, std::pair{json, PlanFormat::kJson}}) {
    const PlanFileContents read = ParsePlan(text, format, CodePage::kGbk);
    ASSERT_TRUE(read.errors.empty()) << read.errors.front().message;
    EXPECT_EQ(read.plan.entries.at(0).changes.name, std::string("caf\xE9"));
  }
}

// Backups written before the block column read as they always did: every field a change.
TEST(BackupFileTest, OldBackupsWithoutBlocksReadAsBefore) {
  const std::string old =
      "mac,name,mode,ip,mask,gateway,port,target_ip,target_port\n"
      "02:00:00:00:00:01,Pump,TCP_Server,10.0.0.1,255.255.255.0,10.0.0.254,8000,10.0.0.9,9000\n";
  const PlanFileContents read = ParsePlan(old, PlanFormat::kCsv, CodePage::kWindows1252);
  ASSERT_TRUE(read.errors.empty());
  const PlanEntry& e = read.plan.entries.at(0);
  // With no block column the entry has no block, and every value read is a change, TCP_Server as
  // mode 0 among them.
  EXPECT_FALSE(e.block.has_value());
  EXPECT_EQ(e.changes, (ConfigChanges{.name = "Pump",
                                      .mode = 0,
                                      .ip = Ip(10, 0, 0, 1),
                                      .mask = Ip(255, 255, 255, 0),
                                      .gateway = Ip(10, 0, 0, 254),
                                      .port = 8000,
                                      .targetIp = Ip(10, 0, 0, 9),
                                      .targetPort = 9000}));
}

TEST(PlanFileTest, EachEntryKnowsItsLine) {
  const std::string csv =
      "mac,name\n02:00:00:00:00:01,\"two\nlines\"\n\n02:00:00:00:00:02,b\r\n02-00-00-00-00-03,c";
  const PlanFileContents c = ParsePlan(csv, PlanFormat::kCsv, CodePage::kWindows1252);
  ASSERT_TRUE(c.errors.empty());
  ASSERT_EQ(c.plan.entries.size(), 3u);
  EXPECT_EQ(c.plan.entries[0].line, 2);
  EXPECT_EQ(c.plan.entries[1].line, 5);
  EXPECT_EQ(c.plan.entries[2].line, 6);
  const std::string json =
      "[\n  {\"mac\": \"02:00:00:00:00:01\"},\n\n  {\n    \"mac\": \"02:00:00:00:00:02\"\n  }\n]";
  const PlanFileContents j = ParsePlan(json, PlanFormat::kJson, CodePage::kWindows1252);
  ASSERT_TRUE(j.errors.empty());
  ASSERT_EQ(j.plan.entries.size(), 2u);
  EXPECT_EQ(j.plan.entries[0].line, 2);
  EXPECT_EQ(j.plan.entries[1].line, 4);
}

// An empty CSV cell, a JSON null and an empty JSON string all leave the field unset, while the ip
// beside them is still read.
TEST(PlanFileTest, EmptyCellsAndNullKeepTheModulesValues) {
  const PlanFileContents c = ParsePlan("mac,name,ip,port\n02:00:00:00:00:01,,10.0.0.1,\n",
                                       PlanFormat::kCsv, CodePage::kWindows1252);
  const PlanFileContents j =
      ParsePlan(R"([{"mac":"02:00:00:00:00:01","name":null,"ip":"10.0.0.1","port":""}])",
                PlanFormat::kJson, CodePage::kWindows1252);
  for (const PlanFileContents* p : {&c, &j}) {
    ASSERT_TRUE(p->errors.empty());
    ASSERT_EQ(p->plan.entries.size(), 1u);
    const PlanEntry& e = p->plan.entries[0];
    EXPECT_FALSE(e.changes.name.has_value());
    EXPECT_FALSE(e.changes.port.has_value());
    EXPECT_EQ(e.changes.ip, Ip(10, 0, 0, 1));
  }
}

struct BadFile {
  const char* what;
  PlanFormat format;
  std::string text;
  int line;
  const char* says;
};

// Lets gtest print a case by its description instead of its bytes.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.what; }

const std::string kHead = "mac,name,mode,ip,port\n02:00:00:00:00:01,a,0,10.0.0.1,1\n";

std::vector<BadFile> BadFiles() {
  const PlanFormat csv = PlanFormat::kCsv;
  const PlanFormat json = PlanFormat::kJson;
  return {
      {"no header", csv, "", 0, "no header row"},
      {"no mac column", csv, "name,ip\na,10.0.0.1\n", 1, "no mac column"},
      {"unknown column", csv, "mac,adress\n", 1, "unknown column \"adress\""},
      {"column twice", csv, "mac,ip,IP\n", 1, "appears twice"},
      {"row with a cell too many", csv, kHead + "02:00:00:00:00:02,b,0,10.0.0.2,1,9\n", 3,
       "6 cells where the header has 5"},
      {"bad MAC", csv, kHead + "02:00:00:00:00,b,,,\n", 3, "mac \"02:00:00:00:00\""},
      {"missing MAC", csv, kHead + ",b,,,\n", 3, "no mac"},
      {"bad IP", csv, kHead + "02:00:00:00:00:02,b,,10.0.0.256,\n", 3, "ip \"10.0.0.256\""},
      {"port above 65535", csv, kHead + "02:00:00:00:00:02,b,,,65536\n", 3, "port \"65536\""},
      {"bad mode", csv, kHead + "02:00:00:00:00:02,b,TCP,,\n", 3, "mode \"TCP\""},
      {"name of 22 bytes", csv, kHead + "02:00:00:00:00:02,abcdefghijklmnopqrstuv,,,\n", 3,
       "22 bytes in CP1252, at most 21"},
      {"name the code page lacks", csv, kHead + "02:00:00:00:00:02,\xE6\xA8\xA1,,,\n", 3,
       "does not have"},
      {"quote never closed", csv, kHead + "02:00:00:00:00:02,\"open,,,\n", 3, "never closed"},
      {"text after a quote", csv, kHead + "02:00:00:00:00:02,\"a\"b,,,\n", 3,
       "after a closing quote"},
      {"not JSON", json, "[\n{\"mac\": \"02:00:00:00:00:01\",,}\n]", 2, "not valid JSON"},
      {"not a list", json, "{\"mac\": \"02:00:00:00:00:01\"}", 1, "list of objects"},
      {"a module that is not an object", json, "[\n  7,\n  {\"mac\": \"02:00:00:00:00:01\"}\n]", 2,
       "object of keys"},
      {"a number at a line's end", json, "[\n  {\"mac\": \"02:00:00:00:00:01\"},\n  7\n]", 3,
       "object of keys"},
      {"a list inside the list", json, "[\n  {\"mac\": \"02:00:00:00:00:01\"},\n  [1]\n]", 3,
       "object of keys"},
      {"unknown key on its own line", json,
       "[\n  {\n    \"mac\": \"02:00:00:00:00:01\",\n    \"adress\": \"x\"\n  }\n]", 4,
       "unknown key \"adress\""},
      {"bad value on its key's line", json,
       "[\n  {\n    \"mac\": \"02:00:00:00:00:01\",\n\n    \"ip\": \"1.2.3\"\n  }\n]", 5,
       "ip \"1.2.3\""},
      {"true is not a value", json, "[{\"mac\": \"02:00:00:00:00:01\", \"port\": true}]", 1,
       "text or a whole number"},
      {"key given twice, the MAC", json,
       "[\n  {\"mac\": \"02:00:00:00:00:09\", \"port\": 1,\n   \"mac\": \"02:00:00:00:00:01\"}\n]",
       3, "key given twice: \"mac\""},
      {"key given twice, a field", json,
       "[{\"mac\": \"02:00:00:00:00:01\", \"port\": 1, \"port\": 2}]", 1,
       "key given twice: \"port\""},
      {"a number too large for any type", json,
       "[\n  {\"mac\": \"02:00:00:00:00:01\",\n   \"port\": 4444444444444e4444444444444}\n]", 3,
       "not valid JSON"},
      {"negative port", json, "[{\"mac\": \"02:00:00:00:00:01\", \"port\": -1}]", 1, "port \"-1\""},
      {"UTF-16, little end first", csv, std::string("\xFF\xFEm\0a\0c\0", 8), 0,
       "UTF-16 text; save it as UTF-8"},
      {"UTF-16, big end first", json, std::string("\xFE\xFF\0[", 4), 0,
       "UTF-16 text; save it as UTF-8"},
      {"a name that is not UTF-8", csv, kHead + "02:00:00:00:00:02,caf\xE9,,,\n", 3,
       "name \"caf\xE9\": not UTF-8 text"},
      {"a block that is not 84 hex digits", csv, "mac,block\n02:00:00:00:00:01,00ff\n", 2,
       "block \"00ff\": not 84 hex digits"},
      {"a code page that is none", json, "[{\"mac\": \"02:00:00:00:00:01\", \"code_page\": 65001}]",
       1, "code_page \"65001\": not a code page"},
  };
}

class BadPlanFileTest : public ::testing::TestWithParam<BadFile> {};

// Each case is read in Windows-1252 and only the first error is checked: its line exactly, and its
// message for the expected piece.
TEST_P(BadPlanFileTest, NamesTheLineAndTheProblem) {
  const BadFile& b = GetParam();
  const PlanFileContents c = ParsePlan(b.text, b.format, CodePage::kWindows1252);
  ASSERT_FALSE(c.errors.empty()) << b.what;
  EXPECT_EQ(c.errors.front().line, b.line) << c.errors.front().message;
  EXPECT_NE(c.errors.front().message.find(b.says), std::string::npos) << c.errors.front().message;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPlanFileTest, ::testing::ValuesIn(BadFiles()));

// A wrong file or /dev/zero ends in a message: too many bytes, or more modules than a plan holds.
TEST(PlanFileTest, APlanIsBounded) {
  std::string rows = "mac\n";
  // The header plus kMaxPlanModules + 1 rows, all with one MAC. The repeated MAC is never the
  // error reported, so duplicates alone are not refused.
  for (std::size_t i = 0; i <= kMaxPlanModules; ++i) rows += "02:00:00:00:00:01\n";
  // kMaxPlanBytes of text after the header puts the file over the byte limit by the header's size.
  const std::string huge = "mac\n" + std::string(kMaxPlanBytes, 'x');
  const struct {
    std::string text;
    const char* says;
  } cases[] = {{rows, "too large (65536 modules; a plan is at most 65,535)"},
               {huge, "too large (a plan is at most 16 MiB)"}};
  for (const auto& c : cases) {
    const PlanFileContents contents = ParsePlan(c.text, PlanFormat::kCsv, CodePage::kWindows1252);
    ASSERT_EQ(contents.errors.size(), 1u) << c.says;
    EXPECT_EQ(contents.errors.front().line, 0);
    EXPECT_EQ(contents.errors.front().message, c.says);
  }
  // Dropping one row leaves exactly kMaxPlanModules, 65,535, which must parse without error.
  rows.erase(rows.size() - std::string("02:00:00:00:00:01\n").size());
  EXPECT_TRUE(ParsePlan(rows, PlanFormat::kCsv, CodePage::kWindows1252).errors.empty())
      << "65,535 modules are a plan";
}

TEST(PlanFileTest, FormatFromTheNameOrTheText) {
  // Writing goes by the extension alone, in any case, and falls back to JSON. Reading trusts a
  // .csv name even over text that looks like JSON. Otherwise text whose first non-blank character
  // is '[' is read as JSON and the rest as CSV.
  EXPECT_EQ(FormatForWriting("b.CSV"), PlanFormat::kCsv);
  EXPECT_EQ(FormatForWriting("b.json"), PlanFormat::kJson);
  EXPECT_EQ(FormatForWriting("backup"), PlanFormat::kJson);
  EXPECT_EQ(FormatForReading("p.csv", "[ ]"), PlanFormat::kCsv);
  EXPECT_EQ(FormatForReading("p.txt", " \n[{}]"), PlanFormat::kJson);
  EXPECT_EQ(FormatForReading("p.txt", "mac,ip\n"), PlanFormat::kCsv);
}

TEST(CsvTest, CellsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    const char* value;
    const char* written;
  };
  // A cell is quoted only for a comma, a quote, a newline or a leading space, with inner quotes
  // doubled; an empty value stays empty.
  const Case cases[] = {{"plain", "plain"},
                        {"a,b", "\"a,b\""},
                        {"say \"hi\"", "\"say \"\"hi\"\"\""},
                        {"two\nlines", "\"two\nlines\""},
                        {" lead", "\" lead\""},
                        {"", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(CsvCell(c.value), c.written) << c.value;
    CsvError error;
    // The appended ",end" gives each record a second cell, so even the empty value yields a first
    // cell to read back.
    const auto records = ReadCsv(CsvCell(c.value) + ",end\n", error);
    ASSERT_TRUE(records.has_value()) << c.value;
    EXPECT_EQ(records->at(0).cells.at(0), c.value);
  }
}

}  // namespace
}  // namespace nw::cli
