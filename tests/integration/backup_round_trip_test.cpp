// A backup restores every byte it read, whatever the code page of the restore: modules played on
// the loopback adapter are backed up, written as a plan file, changed, and the file read back
// and applied under another locale's code page.
#include <gtest/gtest.h>

#include "operations/segment_session.h"
#include "report/plan_file.h"
#include "support/fake_modules.h"
#include "support/fake_session.h"

namespace nw {
namespace {

using namespace std::chrono_literals;
using test::Block;
using test::FakeModules;

constexpr MacAddress MacOf(std::uint8_t last) { return {2, 0, 0, 0, 0, last}; }

// A module at 10.0.0.<host>/24, gateway 10.0.0.254, port 8000, target 10.0.0.9:9000.
Block Usual(std::uint8_t host, const std::string& name, std::uint8_t mode = 0) {
  Block b{};
  std::copy(name.begin(), name.end(), b.begin());
  b[21] = mode;
  const std::uint8_t rest[] = {10, 0,   0,    host, 255, 255, 255, 0, 10,   0,
                               0,  254, 0x40, 0x1F, 10,  0,   0,   9, 0x28, 0x23};
  std::copy(std::begin(rest), std::end(rest), b.begin() + 22);
  return b;
}

// The awkward states a backup must give back byte for byte.
struct Odd {
  const char* what;
  std::uint8_t mac;
  Block block;
};

std::vector<Odd> OddModules() {
  Block oddMask = Usual(7, "mask");
  oddMask[28] = 0;  // 255.255.0.255
  oddMask[29] = 255;
  Block afterNul = Usual(3, std::string("ab\0xyz", 6), 7);
  afterNul[20] = 0x5A;  // the last name byte, after the NUL
  return {
      {"a Windows-1252 name", 1, Usual(1, "caf\xE9")},
      {"work mode 0xFF and an empty name", 2, Usual(2, "", 0xFF)},
      {"bytes after the name's NUL and work mode 7", 3, afterNul},
      {"a byte no code page decodes", 4, Usual(4, "a\x81z")},
      {"two modules with one IP (1 of 2)", 5, Usual(5, "twin")},
      {"two modules with one IP (2 of 2)", 6, Usual(5, "twin")},
      {"a mask with a gap", 7, oddMask},
      {"a name a spreadsheet would run, and an escape", 8, Usual(8, "=1+2\x1b[31m\\x41")},
      {"a name of 21 bytes", 9, Usual(9, std::string(21, '-'))},
  };
}

struct RoundTrip {
  const char* what;
  PlanFormat format;
  CodePage backupPage;   // the locale of the backup
  CodePage restorePage;  // the locale of the restore
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class BackupRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BackupRoundTripTest, EveryByteComesBack) {
  const RoundTrip& c = GetParam();
  FakeModules modules;
  for (const Odd& m : OddModules()) modules.Add(MacOf(m.mac), m.block);
  modules.AnswerSearches();
  modules.Start();

  const BackupReport backup =
      SegmentSession(test::SessionOptionsFor(modules, c.backupPage)).Backup();
  ASSERT_EQ(backup.ending.outcome.code, OutcomeCode::kCompleted);
  ASSERT_EQ(backup.entries.size(), OddModules().size());
  // The backup says what it recorded that a hand-written plan could not give.
  std::vector<PlanProblemKind> warned;
  for (const RecordedWarning& w : backup.warnings) warned.push_back(w.problem.kind);
  EXPECT_NE(std::find(warned.begin(), warned.end(), PlanProblemKind::kIpTwice), warned.end());
  EXPECT_NE(std::find(warned.begin(), warned.end(), PlanProblemKind::kBadMask), warned.end());
  const std::string file = WritePlan(backup.entries, c.format, c.backupPage);

  // Everything changes after the backup: a module's name, mode, addresses and ports.
  for (const Odd& m : OddModules()) modules.SetBlock(MacOf(m.mac), Usual(200, "changed", 1));

  const PlanFileContents read = ParsePlan(file, c.format, c.restorePage);
  ASSERT_TRUE(read.errors.empty()) << read.errors.front().message << "\n" << file;
  const ApplyReport restored =
      SegmentSession(test::SessionOptionsFor(modules, c.restorePage)).Apply(read.plan, {});
  modules.Stop();
  EXPECT_TRUE(restored.problems.empty()) << DescribeProblem(restored.problems.front());
  EXPECT_EQ(restored.ending.outcome.code, OutcomeCode::kCompleted) << file;
  EXPECT_FALSE(restored.warnings.empty()) << "shared IP and odd mask are warned about";
  for (const Odd& m : OddModules()) {
    EXPECT_EQ(modules.BlockOf(MacOf(m.mac)), m.block) << m.what << "\n" << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupRoundTripTest,
    ::testing::Values(RoundTrip{"CsvFromWestern1252IntoChineseGbk", PlanFormat::kCsv,
                                CodePage::kWindows1252, CodePage::kGbk},
                      RoundTrip{"JsonFromWestern1252IntoChineseGbk", PlanFormat::kJson,
                                CodePage::kWindows1252, CodePage::kGbk},
                      RoundTrip{"CsvFromChineseGbkInto1252", PlanFormat::kCsv, CodePage::kGbk,
                                CodePage::kWindows1252},
                      RoundTrip{"JsonFromCyrillic1251Into1252", PlanFormat::kJson,
                                CodePage::kWindows1251, CodePage::kWindows1252}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.what); });

// A module that already holds its backup is not written; a second restore changes nothing.
TEST(BackupRestoreTest, ModuleHoldingItsBackupIsUnchanged) {
  FakeModules modules;
  for (const Odd& m : OddModules()) modules.Add(MacOf(m.mac), m.block);
  modules.AnswerSearches();
  modules.Start();
  const SessionOptions o = test::SessionOptionsFor(modules, CodePage::kWindows1252);
  const BackupReport backup = SegmentSession(o).Backup();
  const std::string file = WritePlan(backup.entries, PlanFormat::kCsv, o.codePage);
  const PlanFileContents read = ParsePlan(file, PlanFormat::kCsv, CodePage::kGbk);
  ASSERT_TRUE(read.errors.empty());
  const ApplyReport again = SegmentSession(o).Apply(read.plan, {});
  modules.Stop();
  for (const ModuleReport& m : again.modules) {
    EXPECT_EQ(ApplyOutcomeCode(m.outcome), std::string("unchanged")) << FormatMacText(m.mac);
    EXPECT_EQ(m.writes, 0);
  }
}

}  // namespace
}  // namespace nw
