// Text from modules where it could do harm: escaped for a terminal and a spreadsheet, reading back
// exactly; and what a module's line says about how it ended.
#include <gtest/gtest.h>

#include "report/csv.h"
#include "report/plan_output.h"
#include "report/visible_text.h"

namespace nw {
namespace {

TEST(VisibleText, ControlCharactersShowEscaped) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"Pump 7", "Pump 7"},
      {"泵站", "泵站"},
      {"a\tb", "a\\x09b"},
      {"line\nbreak\r", "line\\x0abreak\\x0d"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xC2\x85 \xC2\x9F", "c1 \\u0085 \\u009f"},
      {"not c1 \xC2\xA0", "not c1 \xC2\xA0"},  // U+00A0 is printable
      {"back\\slash", "back\\\\slash"},
      {"\\x41", "\\\\x41"},  // an escape in the name cannot pass for one of ours
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
    EXPECT_EQ(ReadVisibleText(c.shown), c.text) << c.shown;
  }
  // A backslash that starts none of the escapes is kept, so a hand-typed one reads as typed.
  EXPECT_EQ(ReadVisibleText("C:\\temp \\x4 \\u0041 \\"), "C:\\temp \\x4 \\u0041 \\");
}

// A cell a spreadsheet would run as a formula gets an apostrophe in front; the plan reader takes
// exactly one off again, so a name that starts with apostrophes itself survives too.
TEST(SpreadsheetSafe, FormulasAreNeutralisedAndReadBack) {
  const struct {
    std::string text, cell;
  } cases[] = {
      {"Pump 7", "Pump 7"},
      {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
      {"+SUM(1+1)", "'+SUM(1+1)"},
      {"-2", "'-2"},
      {"@cmd", "'@cmd"},
      {"'=already quoted", "''=already quoted"},
      {"''+two", "'''+two"},
      {"'plain apostrophe", "'plain apostrophe"},
      {"a=b", "a=b"},
      {"\t=tab first", "\\x09=tab first"},
      {"\r=cr first", "\\x0d=cr first"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpreadsheetSafe(c.text), c.cell) << c.text;
    EXPECT_EQ(ReadSpreadsheetSafe(c.cell), c.text) << c.cell;
    CsvError error;
    const auto records = ReadCsv(CsvCell(SpreadsheetSafe(c.text)) + ",end\n", error);
    ASSERT_TRUE(records.has_value()) << c.text;
    EXPECT_EQ(ReadSpreadsheetSafe(records->at(0).cells.at(0)), c.text);
  }
}

ParamsBlock BlockWithPort(std::uint16_t port) {
  ParamsBlock b{};
  b[34] = static_cast<std::uint8_t>(port & 0xFF);
  b[35] = static_cast<std::uint8_t>(port >> 8);
  return b;
}

// What follows a module's outcome says what happened to it.
TEST(ReportDetail, SaysHowTheWriteWentAndWhetherOneWasSent) {
  ModuleReport differed;
  differed.outcome = ApplyOutcome::kWriteFailed;
  differed.changed = {PlanField::kPort};
  differed.before = BlockWithPort(8000);
  differed.planned = BlockWithPort(1234);
  differed.echo = BlockWithPort(1235);
  ModuleReport cut = differed;
  cut.echo.reset();
  cut.echoLength = 0;
  cut.echoSize = 280;
  ModuleReport stoppedAfter;
  stoppedAfter.outcome = ApplyOutcome::kStopped;
  stoppedAfter.written = true;
  ModuleReport stoppedBefore;
  stoppedBefore.outcome = ApplyOutcome::kStopped;
  ModuleReport hiddenBytes;  // a dry run of a backup: the name differs after its NUL only
  hiddenBytes.outcome = ApplyOutcome::kWouldChange;
  hiddenBytes.changed = {PlanField::kName};
  hiddenBytes.before = BlockWithPort(0);
  hiddenBytes.before->at(0) = 'a';
  hiddenBytes.before->at(2) = 'x';
  hiddenBytes.planned = BlockWithPort(0);
  hiddenBytes.planned->at(0) = 'a';
  const struct {
    const char* what;
    const ModuleReport& report;
    std::string detail;
  } cases[] = {
      {"an echo with another block", differed, "port; the echo differs: port 1234 -> 1235"},
      {"an echo cut short", cut,
       "port; the echo was cut short: length byte 0, 280 bytes (a whole one: 42, at least 66)"},
      {"stopped after a write", stoppedAfter,
       "after a write was sent: the module may hold the new block"},
      {"stopped before any write", stoppedBefore, "before any write: nothing written"},
      {"names alike, bytes not", hiddenBytes,
       "name 0x610078" + std::string(36, '0') + " -> 0x61" + std::string(40, '0')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReportDetail(c.report, CodePage::kWindows1252), c.detail) << c.what;
  }
}

}  // namespace
}  // namespace nw
