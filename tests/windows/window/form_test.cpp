// The form's boxes as the user types into them, and what the buttons and the dialog keys do
// with a form that does not read or a list without a selection: nothing is sent.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "dialog/resource_ids.h"
#include "support/language.h"
#include "text/text_catalogue.h"
#include "wide_text.h"
#include "window_harness.h"

namespace nw::win32::test {
namespace {

// Characters typed into the focused box, one WM_CHAR each.
void Type(TestWindow& window, int id, const std::wstring& text) {
  // EM_SETSEL with 0 and -1 selects all the text already in the box, so the first typed character
  // replaces it and each case starts from its own text alone.
  const HWND box = window.Item(id);
  SendMessageW(box, EM_SETSEL, 0, -1);
  // Each character arrives as its own WM_CHAR with a repeat count of 1, so the box's length limit
  // and filtering judge it one character at a time, as with real typing, rather than all at once.
  for (const wchar_t c : text) SendMessageW(box, WM_CHAR, c, 1);
}

// One typing case: `typed` goes into the name box of a window in Chinese or English as `chinese`
// says, and `shown` is the narrow text the box must hold afterwards.
struct NameCase {
  const char* what;
  bool chinese;
  std::wstring typed;
  std::string shown;
};
// Lets the test framework name a failing case by `what` instead of printing the structure's bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class NameBox : public ::testing::TestWithParam<NameCase> {};

// 21 bytes of the module code page: Windows-1252 in English, GBK in Chinese.
TEST_P(NameBox, RefusesWhatDoesNotFitTheNameField) {
  const NameCase& c = GetParam();
  // The window's language picks the code page the 21-byte limit is counted in.
  TestWindow window(c.chinese);
  Type(window, IDC_MODULE_NAME, c.typed);
  EXPECT_EQ(window.Text(IDC_MODULE_NAME), c.shown);
}

// Traces: 22 'b' keep 21; 21 é still fit at one byte each; ten Chinese characters are 20 bytes and
// an eleventh would make 22, so it is refused; in English the Chinese character is dropped and
// "abc" stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameBox,
    ::testing::Values(
        NameCase{"TwentyOneLatin", false, std::wstring(21, L'a'), std::string(21, 'a')},
        NameCase{"TwentySecondLatinRefused", false, std::wstring(22, L'b'), std::string(21, 'b')},
        NameCase{"AccentsAreOneByteEach", false, std::wstring(21, L'\u00e9'),
                 Narrow(std::wstring(21, L'\u00e9'))},
        NameCase{"TenChinese", true, std::wstring(10, L'\u6a21'),
                 Narrow(std::wstring(10, L'\u6a21'))},
        NameCase{"EleventhChineseRefused", true, std::wstring(11, L'\u5757'),
                 Narrow(std::wstring(10, L'\u5757'))},
        NameCase{"ChineseHasNoPlaceInEnglish", false, L"ab\u6a21c", "abc"}),
    [](const auto& info) { return info.param.what; });

// Both communication port boxes take the first five digits of "123456", and the sixth is refused.
TEST(CommPortBoxes, TakeFiveCharactersAtMost) {
  TestWindow window;
  for (const int id : {IDC_LOCAL_PORT, IDC_DEVICE_PORT}) {
    Type(window, id, L"123456");
    // Streaming the identifier names which of the two boxes failed.
    EXPECT_EQ(window.Text(id), "12345") << id;
  }
}

// The tap sees every datagram an exchange sends; none may leave for a form that does not read.
class NothingSent {
 public:
  // The tap is replaced here, so only datagrams sent after construction are counted; each test
  // makes this after its setup and before the click.
  explicit NothingSent(TestWindow& window) : window_(window) {
    window.dialog().presenter().exchange().tap = [this](bool outgoing, const ReceivedDatagram&) {
      // Only outgoing datagrams count; received ones pass without effect.
      if (outgoing) ++sent_;
    };
  }
  // Both conditions are needed: the count shows nothing left, and `busy()` catches an operation
  // that started but had not sent yet.
  bool Holds() const { return sent_ == 0 && !window_.dialog().presenter().exchange().busy(); }

 private:
  TestWindow& window_;
  std::atomic<int> sent_{0};
};

// One refused operation: `button` is clicked with `text` in `box`; `message` picks whether the
// refusal is the platform message box with focus back in the box, or a text on the Status line.
struct BadBoxCase {
  const char* what;
  int button;
  int box;
  const char* text;
  bool message;        // the platform's message about the box, the focus in it
  const char* status;  // the Status line's message
};
void PrintTo(const BadBoxCase& c, std::ostream* out) { *out << c.what; }

class BadBox : public ::testing::TestWithParam<BadBoxCase> {};

TEST_P(BadBox, StopsTheOperationAndSaysWhy) {
  const BadBoxCase& c = GetParam();
  TestWindow window;
  // A row is added and selected so that the selection prompt cannot be what stops the operation;
  // only the bad box can.
  window.dialog().AppendModuleRows({{"M", "192.168.1.101", "02:00:00:00:00:01"}});
  window.SelectRow(0);
  window.SetText(c.box, c.text);
  // Made after the row setup, so only what the click sends is counted.
  NothingSent nothing(window);
  window.Click(c.button);
  EXPECT_TRUE(nothing.Holds());
  // Cases that show a message box expect an empty Status line, and the others expect the status
  // text.
  EXPECT_EQ(window.StatusMessage(), c.status);
  if (c.message) {
    EXPECT_EQ(window.messages(), std::vector<std::string>{nw::Text(TextId::UnsignedIntegerPrompt,
                                                                   nw::Language::kEnglish)});
    // The focus goes back to the box that failed, so the user can correct it at once.
    EXPECT_EQ(GetFocus(), window.Item(c.box));
  } else {
    EXPECT_TRUE(window.messages().empty());
  }
  // A refused operation must leave the clicked button and the adapter list enabled, so the form
  // can be corrected and tried again.
  EXPECT_TRUE(IsWindowEnabled(window.Item(c.button)));
  EXPECT_TRUE(IsWindowEnabled(window.Item(IDC_ADAPTER)));
}

// The module and target port boxes are refused with the message box, and the local and device port
// boxes with the Status line; "0" in the local port box is refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBox,
    ::testing::Values(
        BadBoxCase{"WriteTargetPortLetters", IDC_SET_MODULE, IDC_TARGET_PORT, "12a", true, ""},
        BadBoxCase{"WriteModulePortEmpty", IDC_SET_MODULE, IDC_MODULE_PORT, "", true, ""},
        BadBoxCase{"WriteModulePortNegative", IDC_SET_MODULE, IDC_MODULE_PORT, "-1", true, ""},
        BadBoxCase{"SaveTargetPortLetters", IDC_SAVE_PARAMS, IDC_TARGET_PORT, "x1", true, ""},
        BadBoxCase{"SearchLocalPortZero", IDC_SEARCH_MODULE, IDC_LOCAL_PORT, "0", false,
                   "Invalid communication port number!"},
        BadBoxCase{"ResetDevicePortEmpty", IDC_RESET_MODULE, IDC_DEVICE_PORT, "", false,
                   "Invalid communication port number!"},
        BadBoxCase{"WriteDevicePortMultipleOf65536", IDC_SET_MODULE, IDC_DEVICE_PORT, "65536",
                   false, "Invalid communication port number!"},
        // A number above 65535 never turns into another port.
        BadBoxCase{"WriteModulePortPast65535", IDC_SET_MODULE, IDC_MODULE_PORT, "65536", true, ""},
        BadBoxCase{"WriteTargetPortPast65535", IDC_SET_MODULE, IDC_TARGET_PORT, "70000", true, ""},
        BadBoxCase{"SaveModulePortPast65535", IDC_SAVE_PARAMS, IDC_MODULE_PORT, "4294967295", true,
                   ""},
        BadBoxCase{"SearchDevicePortPast65535", IDC_SEARCH_MODULE, IDC_DEVICE_PORT, "65537", false,
                   "Invalid communication port number!"},
        BadBoxCase{"SearchLocalPortPast65535", IDC_SEARCH_MODULE, IDC_LOCAL_PORT, "70000", false,
                   "Invalid communication port number!"}),
    [](const auto& info) { return info.param.what; });

// One click on `button` with no row selected, in the language `chinese` picks.
struct PromptCase {
  const char* what;
  int button;
  bool chinese;
};
void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.what; }

class SelectionPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(SelectionPrompt, ShownWhenNoRowIsSelected) {
  const PromptCase& c = GetParam();
  TestWindow window(c.chinese);
  // The list has a row but none is selected, so the operation needs a selection it does not have.
  window.dialog().AppendModuleRows({{"M", "192.168.1.101", "02:00:00:00:00:01"}});
  NothingSent nothing(window);
  window.Click(c.button);
  EXPECT_TRUE(nothing.Holds());
  // The prompt must be in the window's own language, and the Status line stays empty.
  EXPECT_EQ(window.messages(), std::vector<std::string>{nw::Text(TextId::SelectModulePrompt,
                                                                 nw::test::LanguageOf(c.chinese))});
  EXPECT_EQ(window.StatusMessage(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionPrompt,
                         ::testing::Values(PromptCase{"WriteEnglish", IDC_SET_MODULE, false},
                                           PromptCase{"WriteChinese", IDC_SET_MODULE, true},
                                           PromptCase{"ResetEnglish", IDC_RESET_MODULE, false},
                                           PromptCase{"ResetChinese", IDC_RESET_MODULE, true}),
                         [](const auto& info) { return info.param.what; });

// A double click on the list with no row selected sends nothing, shows nothing and leaves the
// Status line at its first text.
TEST(ModuleList, DoubleClickWithoutASelectionDoesNothing) {
  TestWindow window;
  window.dialog().AppendModuleRows({{"M", "192.168.1.101", "02:00:00:00:00:01"}});
  NothingSent nothing(window);
  window.DoubleClickList();
  EXPECT_TRUE(nothing.Holds());
  EXPECT_TRUE(window.messages().empty());
  EXPECT_EQ(window.Text(IDC_STATUS), nw::Text(TextId::StatusInitial, nw::Language::kEnglish));
}

// The dialog keys: Enter clicks a focused push button; elsewhere it reads the form and closes
// the window when the form reads; Esc closes it without reading.
enum class Shown { kNothing, kUnsignedPrompt, kSelectionPrompt };

// Turns the expected kind of message into the list of message-box texts, all in English because
// the key tests use the default window.
std::vector<std::string> Messages(Shown shown) {
  switch (shown) {
    case Shown::kNothing:
      return {};
    case Shown::kUnsignedPrompt:
      return {nw::Text(TextId::UnsignedIntegerPrompt, nw::Language::kEnglish)};
    case Shown::kSelectionPrompt:
      return {nw::Text(TextId::SelectModulePrompt, nw::Language::kEnglish)};
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

// One key press: `focus` holds the focus before `key` is pressed, and `targetPort` is the target
// port text the form would read.
struct KeyCase {
  const char* what;
  UINT key;
  int focus;
  const char* targetPort;
  bool closes;
  Shown shown;
  int focusAfter;  // where the focus is when the window stays
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

class DialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, AsThePlatformsDefaultDialogKeys) {
  const KeyCase& c = GetParam();
  TestWindow window;
  window.SetText(IDC_TARGET_PORT, c.targetPort);
  // With lParam TRUE, WM_NEXTDLGCTL focuses the given control handle the way dialog navigation
  // does, so the default-button state follows the focus.
  SendMessageW(window.hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window.Item(c.focus)), TRUE);
  PressKey(window.hwnd(), GetFocus(), c.key);
  // A handle that is no longer a window means the key closed it.
  EXPECT_EQ(IsWindow(window.hwnd()) == FALSE, c.closes);
  EXPECT_EQ(window.messages(), Messages(c.shown));
  if (!c.closes) {
    // Only checked when the window stays, because a closed window has no focus to compare.
    EXPECT_EQ(GetFocus(), window.Item(c.focusAfter));
  }
}

// Traces: Enter in the name box closes with "1124", but with "12a" it shows the number prompt and
// moves the focus to the target port. Enter on the Set button clicks it, and with no row selected
// the selection prompt comes before any box is read. Esc closes even with "12a".
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogKeys,
    ::testing::Values(KeyCase{"EnterInNameBoxClosesWhenTheFormReads", VK_RETURN, IDC_MODULE_NAME,
                              "1124", true, Shown::kNothing, 0},
                      KeyCase{"EnterInNameBoxWithBadPortStays", VK_RETURN, IDC_MODULE_NAME, "12a",
                              false, Shown::kUnsignedPrompt, IDC_TARGET_PORT},
                      KeyCase{"EnterOnSetButtonClicksIt", VK_RETURN, IDC_SET_MODULE, "12a", false,
                              Shown::kSelectionPrompt, IDC_SET_MODULE},
                      KeyCase{"EscClosesWithoutReading", VK_ESCAPE, IDC_MODULE_NAME, "12a", true,
                              Shown::kNothing, 0}),
    [](const auto& info) { return info.param.what; });

// The close box (its system command) closes without reading the form: no message about the box.
TEST(CloseBox, ClosesWithoutReadingTheForm) {
  TestWindow window;
  window.SetText(IDC_TARGET_PORT, "12a");
  // SC_CLOSE is the system command the close box sends, so the window closes the way a click on it
  // would.
  SendMessageW(window.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  // The message pump runs for up to two seconds because closing may take more than this one sent
  // message.
  PumpUntil(
      window.hwnd(), [&] { return IsWindow(window.hwnd()) == FALSE; }, 2s);
  EXPECT_FALSE(IsWindow(window.hwnd()));
  EXPECT_TRUE(window.messages().empty());
}

TEST(SaveParameter, WritesTheFormBesideTheProgram) {
  TestWindow window;
  window.SetText(IDC_MODULE_NAME, "SAVED NAME");
  // An address box cleared this way has no fields set.
  SendMessageW(window.Item(IDC_GATEWAY), IPM_CLEARADDRESS, 0, 0);  // blank saves as 0.0.0.0
  window.Click(IDC_SAVE_PARAMS);
  EXPECT_EQ(window.StatusMessage(), "Save successful");
  // The file is read from the harness's settings directory, not from the working directory.
  std::ifstream file(std::filesystem::path(window.settingsDirectory()) / "config.ini");
  std::stringstream text;
  text << file.rdbuf();
  // Each key is checked as a substring anywhere in the file, so its order and the other lines do
  // not matter; the whole text is printed on failure.
  EXPECT_NE(text.str().find("module_name=SAVED NAME"), std::string::npos) << text.str();
  // The key is spelled "getway" because that is what the file must contain.
  EXPECT_NE(text.str().find("getway=0.0.0.0"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace nw::win32::test
