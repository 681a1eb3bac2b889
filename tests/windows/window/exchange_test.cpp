// Search, read, write and reset from the window against the Linux simulator across the veth
// link that scripts/test-windows.sh makes (modules 02:00:00:00:00:01 to 03); and closing the
// window while an exchange runs.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <ostream>
#include "dialog/resource_ids.h"
#include "operations/addressed_commands.h"
#include "support/language.h"
#include "text/text_catalogue.h"
#include "wide_text.h"
#include "window_harness.h"

namespace nw::win32::test {
namespace {

#define REQUIRE_SIMULATOR(window)                                                        \
  if (!(window).UseSimulator()) {                                                        \
    GTEST_SKIP() << "needs the simulator of scripts/test-windows.sh (NW_TEST_SIM_PORT)"; \
  }

int RowOf(const TestWindow& window, const std::string& mac) {
  for (int row = 0; row < window.RowCount(); ++row) {
    if (window.Cell(row, 2) == mac) return row;
  }
  return -1;
}

// A search that found the three modules; false when it did not end so.
bool SearchAll(TestWindow& window) {
  window.Click(IDC_SEARCH_MODULE);
  const Language language = window.dialog().presenter().language();
  return window.WaitForStatus(nw::Text(TextId::SearchCompleted, language)) &&
         window.WaitUntilIdle() && window.RowCount() == 3;
}

class WindowSearch : public ::testing::TestWithParam<bool> {};

TEST_P(WindowSearch, ListsEveryModuleAndGivesTheControlsBack) {
  const bool chinese = GetParam();
  TestWindow window(chinese);
  REQUIRE_SIMULATOR(window);
  window.Click(IDC_SEARCH_MODULE);
  EXPECT_EQ(window.StatusMessage(), nw::Text(TextId::Searching, nw::test::LanguageOf(chinese)));
  EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_SEARCH_MODULE)));
  EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_ADAPTER)));
  ASSERT_TRUE(
      window.WaitForStatus(nw::Text(TextId::SearchCompleted, nw::test::LanguageOf(chinese))))
      << window.Text(IDC_STATUS);
  ASSERT_TRUE(window.WaitUntilIdle());
  EXPECT_TRUE(IsWindowEnabled(window.Item(IDC_SEARCH_MODULE)));
  ASSERT_EQ(window.RowCount(), 3);
  for (int n = 1; n <= 3; ++n) {
    const int row = RowOf(window, "02:00:00:00:00:0" + std::to_string(n));
    ASSERT_GE(row, 0) << n;
    EXPECT_EQ(window.Cell(row, 1), "192.168.1.10" + std::to_string(n));
  }
}

INSTANTIATE_TEST_SUITE_P(EnglishAndChinese, WindowSearch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Chinese" : "English"; });

TEST(WindowExchange, EnterRightAfterStartSearches) {
  TestWindow window;
  REQUIRE_SIMULATOR(window);
  PressKey(window.hwnd(), GetFocus(), VK_RETURN);
  EXPECT_TRUE(IsWindow(window.hwnd()));
  EXPECT_EQ(window.StatusMessage(), nw::Text(TextId::Searching, nw::Language::kEnglish));
  EXPECT_TRUE(window.WaitForStatus(nw::Text(TextId::SearchCompleted, nw::Language::kEnglish)));
  EXPECT_TRUE(window.WaitUntilIdle());
}

TEST(WindowExchange, DoubleClickReadsTheModuleIntoTheForm) {
  TestWindow window;
  REQUIRE_SIMULATOR(window);
  ASSERT_TRUE(SearchAll(window));
  const int row = RowOf(window, "02:00:00:00:00:02");
  window.SelectRow(row);
  window.DoubleClickList();
  EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_MODULE_LIST)));
  ASSERT_TRUE(window.WaitForStatus(nw::Text(TextId::ReadSucceeded, nw::Language::kEnglish)))
      << window.Text(IDC_STATUS);
  ASSERT_TRUE(window.WaitUntilIdle());
  EXPECT_TRUE(IsWindowEnabled(window.Item(IDC_MODULE_LIST)));
  EXPECT_EQ(window.Text(IDC_MODULE_NAME), "SIM MODULE 2");
  EXPECT_EQ(window.Address(IDC_MODULE_IP), 0xC0A80166u);  // 192.168.1.102
  EXPECT_EQ(window.Address(IDC_SUBNET_MASK), 0xFFFFFF00u);
  EXPECT_EQ(window.Address(IDC_GATEWAY), 0xC0A80101u);
  EXPECT_EQ(window.Address(IDC_TARGET_IP), 0xC0A8010Au);
  EXPECT_EQ(window.Text(IDC_MODULE_PORT), "8000");
  EXPECT_EQ(window.Text(IDC_TARGET_PORT), "9000");
  EXPECT_EQ(SendMessageW(window.Item(IDC_WORK_MODE), CB_GETCURSEL, 0, 0), 0);
}

struct WriteCase {
  const char* what;
  bool chinese;
  std::string name;
  int mode;
};
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.what; }

class WindowWrite : public ::testing::TestWithParam<WriteCase> {};

// What SET MODULE wrote comes back from the module by a read, and the row shows the new name.
TEST_P(WindowWrite, WrittenFormReadsBack) {
  const WriteCase& c = GetParam();
  TestWindow window(c.chinese);
  REQUIRE_SIMULATOR(window);
  ASSERT_TRUE(SearchAll(window));
  const int row = RowOf(window, "02:00:00:00:00:01");
  window.SelectRow(row);
  window.SetText(IDC_MODULE_NAME, c.name);
  SendMessageW(window.Item(IDC_WORK_MODE), CB_SETCURSEL, static_cast<WPARAM>(c.mode), 0);
  window.SetText(IDC_MODULE_PORT, "4321");
  window.SetAddress(IDC_TARGET_IP, 0x0A141E28u);  // 10.20.30.40
  window.SetText(IDC_TARGET_PORT, "65535");
  window.Click(IDC_SET_MODULE);
  EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_SET_MODULE)));
  ASSERT_TRUE(
      window.WaitForStatus(nw::Text(TextId::WriteSucceeded, nw::test::LanguageOf(c.chinese))))
      << window.Text(IDC_STATUS);
  ASSERT_TRUE(window.WaitUntilIdle());
  EXPECT_TRUE(IsWindowEnabled(window.Item(IDC_SET_MODULE)));

  // Something else in the form, then the module's own configuration over it.
  window.SetText(IDC_MODULE_NAME, "other");
  window.SetText(IDC_MODULE_PORT, "1");
  window.SetAddress(IDC_TARGET_IP, 0);
  window.SetText(IDC_TARGET_PORT, "2");
  window.DoubleClickList();
  ASSERT_TRUE(
      window.WaitForStatus(nw::Text(TextId::ReadSucceeded, nw::test::LanguageOf(c.chinese))));
  ASSERT_TRUE(window.WaitUntilIdle());
  EXPECT_EQ(window.Text(IDC_MODULE_NAME), c.name);
  EXPECT_EQ(SendMessageW(window.Item(IDC_WORK_MODE), CB_GETCURSEL, 0, 0), c.mode);
  EXPECT_EQ(window.Text(IDC_MODULE_PORT), "4321");
  EXPECT_EQ(window.Address(IDC_TARGET_IP), 0x0A141E28u);
  EXPECT_EQ(window.Text(IDC_TARGET_PORT), "65535");
  EXPECT_EQ(window.Cell(row, 0), c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowWrite,
                         ::testing::Values(WriteCase{"English", false, "WINDOW WROTE", 2},
                                           WriteCase{"ChineseName", true, "窗口写入的名字", 3},
                                           WriteCase{"Latin1Name", false, "Modul\u00e9 \u00fc", 1}),
                         [](const auto& info) { return info.param.what; });

// On a system whose ANSI code page is Windows-1251 (Wine under LC_ALL=ru_RU.UTF-8), a Cyrillic
// name typed into the window reaches the module as its Windows-1251 bytes, one a letter: 21
// letters fit the name field. The module's bytes are read past the window, by the operations.
TEST(WindowAnsiCodePage, CyrillicNameTravelsAsWindows1251Bytes) {
  if (GetACP() != 1251) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1251";
  const struct {
    std::string typed;
    std::string bytes;
  } cases[] = {
      {"Иван Петров", "\xC8\xE2\xE0\xED\x20\xCF\xE5\xF2\xF0\xEE\xE2"},
      {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", std::string(21, '\xC6')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TestWindow window;
    REQUIRE_SIMULATOR(window);
    EXPECT_EQ(window.dialog().presenter().codePage(), CodePage::kWindows1251);
    ASSERT_TRUE(SearchAll(window));
    const int row = RowOf(window, "02:00:00:00:00:02");
    window.SelectRow(row);
    window.SetText(IDC_MODULE_NAME, c.typed);
    ASSERT_EQ(window.Text(IDC_MODULE_NAME), c.typed) << "the name box took all of it";
    window.Click(IDC_SET_MODULE);
    ASSERT_TRUE(window.WaitForStatus(nw::Text(TextId::WriteSucceeded, nw::Language::kEnglish)))
        << window.Text(IDC_STATUS);
    ASSERT_TRUE(window.WaitUntilIdle());

    std::optional<ReadResult> read;
    ASSERT_EQ(StartRead(window.dialog().presenter().exchange(), {2, 0, 0, 0, 0, 2},
                        [&read](const ReadResult& r) { read = r; })
                  .code,
              OutcomeCode::kStarted);
    ASSERT_TRUE(PumpUntil(
        window.hwnd(), [&read] { return read.has_value(); }, 5s));
    ASSERT_TRUE(read->config.has_value()) << OutcomeName(read->outcome.code);
    EXPECT_EQ(read->config->params.name, c.bytes);
    // And a search shows those bytes as the name typed.
    ASSERT_TRUE(SearchAll(window));
    EXPECT_EQ(window.Cell(RowOf(window, "02:00:00:00:00:02"), 0), c.typed);
  }
}

TEST(WindowExchange, ResetAnswered) {
  TestWindow window;
  REQUIRE_SIMULATOR(window);
  ASSERT_TRUE(SearchAll(window));
  window.SelectRow(RowOf(window, "02:00:00:00:00:03"));
  window.Click(IDC_RESET_MODULE);
  EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_RESET_MODULE)));
  ASSERT_TRUE(window.WaitForStatus(nw::Text(TextId::ResetSuccessful, nw::Language::kEnglish)))
      << window.Text(IDC_STATUS);
  ASSERT_TRUE(window.WaitUntilIdle());
  EXPECT_TRUE(IsWindowEnabled(window.Item(IDC_RESET_MODULE)));
}

struct FocusCase {
  const char* what;
  int control;
};
void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.what; }

class WindowFocus : public ::testing::TestWithParam<FocusCase> {};

// An exchange started from the keyboard disables the focused control, which leaves the focus
// nowhere. When it ends the focus is back on that control: the same key does the same again,
// twice in a row, with no click in between.
TEST_P(WindowFocus, ReturnsToTheControlThatStartedTheExchange) {
  const FocusCase& c = GetParam();
  TestWindow window;
  REQUIRE_SIMULATOR(window);
  ASSERT_TRUE(SearchAll(window));
  window.SelectRow(RowOf(window, "02:00:00:00:00:03"));
  // The module's own configuration in the form, so that a write changes nothing in it.
  window.DoubleClickList();
  ASSERT_TRUE(
      window.WaitForStatus(nw::Text(TextId::ReadSucceeded, window.dialog().presenter().language())))
      << window.Text(IDC_STATUS);
  ASSERT_TRUE(window.WaitUntilIdle());
  window.dialog().FocusControl(c.control);  // as Tab would
  ASSERT_EQ(GetFocus(), window.Item(c.control));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (c.control == IDC_MODULE_LIST) {
      window.DoubleClickList();
    } else {
      PressKey(window.hwnd(), GetFocus(), VK_RETURN);
    }
    ASSERT_TRUE(window.dialog().presenter().exchange().busy());
    EXPECT_FALSE(IsWindowEnabled(window.Item(c.control)));
    ASSERT_TRUE(window.WaitUntilIdle());
    EXPECT_EQ(GetFocus(), window.Item(c.control));
  }
  EXPECT_TRUE(window.messages().empty());
  EXPECT_TRUE(IsWindow(window.hwnd()));
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowFocus,
                         ::testing::Values(FocusCase{"Search", IDC_SEARCH_MODULE},
                                           FocusCase{"Set", IDC_SET_MODULE},
                                           FocusCase{"Reset", IDC_RESET_MODULE},
                                           FocusCase{"ReadFromTheList", IDC_MODULE_LIST}),
                         [](const auto& info) { return info.param.what; });

// Esc during a search: the window goes at once; the exchange ends unseen, and the window object
// goes without waiting for the silence.
TEST(WindowExchange, ClosingDuringASearch) {
  auto window = std::make_unique<TestWindow>();
  REQUIRE_SIMULATOR(*window);
  const HWND dialog = window->hwnd();
  window->Click(IDC_SEARCH_MODULE);
  ASSERT_TRUE(window->dialog().presenter().exchange().busy());
  PressKey(dialog, window->Item(IDC_MODULE_NAME), VK_ESCAPE);
  EXPECT_FALSE(IsWindow(dialog));
  bool ran = false;
  window->dialog().PostToUiThread([&ran] { ran = true; });
  PumpUntil(
      nullptr, [&ran] { return ran; }, 300ms);
  EXPECT_FALSE(ran);
  window.reset();  // stops the exchange and returns
  PumpUntil(
      nullptr, [] { return false; }, 300ms);  // whatever was still posted finds no window
}

}  // namespace
}  // namespace nw::win32::test
