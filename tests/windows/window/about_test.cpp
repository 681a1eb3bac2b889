// The About box from the system menu, and the application object's start-up in both outcomes.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialog/resource_ids.h"
#include "program_name.h"
#include "protocol/debug_trace.h"
#include "text/text_catalogue.h"
#include "tool_app.h"
#include "wide_text.h"
#include "window_harness.h"

namespace nw::win32::test {
namespace {

// Search record for EnumThreadWindows: `besides` is the one window to pass over, and `found` stays
// null until a match turns up.
struct DialogSearch {
  HWND besides;
  HWND found;
};

// Skips the excluded window, any window whose class is not the system dialog class "#32770", and
// hidden windows. Returning FALSE stops the enumeration at the first match, so `found` holds one
// window at most. A class name longer than the 16-character buffer comes back cut short, and so it
// can never equal "#32770".
BOOL CALLBACK TakeOtherDialog(HWND window, LPARAM context) {
  auto* s = reinterpret_cast<DialogSearch*>(context);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (window == s->besides || std::wstring(name) != L"#32770" || !IsWindowVisible(window)) {
    return TRUE;
  }
  s->found = window;
  return FALSE;
}

// Another dialog of this thread than `besides`, once it is up (the About box, the main window).
HWND OtherDialog(HWND besides) {
  DialogSearch search{besides, nullptr};
  // EnumThreadWindows visits only this thread's top-level windows, so child controls are never
  // candidates.
  EnumThreadWindows(GetCurrentThreadId(), TakeOtherDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Closes the main window once its modal loop runs.
void CALLBACK CloseMainWindow(HWND, UINT, UINT_PTR timer, DWORD) {
  // Called every 20 ms until a visible dialog exists. The timer is killed before the post so that
  // the cancel goes out once. With no window excluded, the main window itself is the match.
  if (const HWND main = OtherDialog(nullptr)) {
    KillTimer(nullptr, timer);
    PostMessageW(main, WM_COMMAND, IDCANCEL, 0);
  }
}

// What a timer saw of the About box while it was open (the box runs its own modal loop).
struct AboutSeen {
  HWND main = nullptr;
  bool seen = false;
  std::string caption;
  std::vector<std::string> texts;
  bool hasIcon = false;
  bool okIsDefault = false;
  bool mainDisabled = false;
  POINT centreOffset{};
};

// Timer callbacks get no context argument, so the test hands its record over through this pointer,
// which is set only while the system command is being handled.
AboutSeen* g_about = nullptr;

void CALLBACK InspectAbout(HWND, UINT, UINT_PTR timer, DWORD) {
  // The main window is excluded, so only a second dialog, the About box, counts. Until it appears
  // the timer keeps firing.
  const HWND about = OtherDialog(g_about->main);
  if (about == nullptr) return;
  KillTimer(nullptr, timer);
  AboutSeen& s = *g_about;
  s.seen = true;
  s.caption = WindowText(about);
  // Walks the box's direct children in z-order. Texts are gathered in that order, which is the
  // order the test compares: every child except the icon adds its text, including the OK button.
  for (HWND c = GetWindow(about, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    const auto style = GetWindowLongPtrW(c, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON) {
      s.hasIcon = SendMessageW(c, STM_GETICON, 0, 0) != 0;
    } else if (GetDlgCtrlID(c) == IDOK) {
      s.okIsDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      s.texts.push_back(WindowText(c));
    } else {
      s.texts.push_back(WindowText(c));
    }
  }
  // Sampled while the modal box is still up; the test checks again after it closes that the owner
  // is enabled.
  s.mainDisabled = IsWindowEnabled(s.main) == FALSE;
  RECT a;
  RECT m;
  GetWindowRect(about, &a);
  GetWindowRect(s.main, &m);
  // Difference between the two centres. For example, a box from left 100 to right 400 has its
  // centre at 250, and a main window from 0 to 500 also has 250, giving an offset of 0. Integer
  // halving can be off by one, which the test allows.
  s.centreOffset = {(a.left + a.right) / 2 - (m.left + m.right) / 2,
                    (a.top + a.bottom) / 2 - (m.top + m.bottom) / 2};
  // Posting OK ends the box's modal loop, so the blocked SendMessageW in the test can return.
  PostMessageW(about, WM_COMMAND, IDOK, 0);
}

struct SysCommandCase {
  const char* what;
  bool chinese;
  WPARAM command;
};
// Lets gtest print the case by its name rather than as raw bytes.
void PrintTo(const SysCommandCase& c, std::ostream* out) { *out << c.what; }

class AboutBox : public ::testing::TestWithParam<SysCommandCase> {};

TEST_P(AboutBox, OpensFromTheSystemMenuCentredOverTheWindow) {
  const SysCommandCase& c = GetParam();
  TestWindow window(c.chinese);
  AboutSeen seen;
  seen.main = window.hwnd();
  g_about = &seen;
  // The thread timer is set before the blocking send, because its only chance to fire is inside
  // the About box's own message loop.
  SetTimer(nullptr, 0, 20, InspectAbout);
  SendMessageW(window.hwnd(), WM_SYSCOMMAND, c.command, 0);  // returns when the box has closed
  g_about = nullptr;
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.caption, "关于 Talmira");
  EXPECT_EQ(seen.texts, (std::vector<std::string>{
                            nw::Text(TextId::AboutVersionLine, nw::Language::kSimplifiedChinese),
                            nw::Text(TextId::AboutSecondLine, nw::Language::kSimplifiedChinese),
                            nw::Text(TextId::AboutOk, nw::Language::kSimplifiedChinese)}));
  EXPECT_TRUE(seen.hasIcon);
  EXPECT_TRUE(seen.okIsDefault);
  EXPECT_TRUE(seen.mainDisabled);
  EXPECT_LE(std::abs(seen.centreOffset.x), 1);
  EXPECT_LE(std::abs(seen.centreOffset.y), 1);
  EXPECT_TRUE(IsWindowEnabled(window.hwnd()));
}

// The last case sets low bits in the command, which the handler must mask off (WM_SYSCOMMAND
// reserves the low four bits) and still open the box.
INSTANTIATE_TEST_SUITE_P(Cases, AboutBox,
                         ::testing::Values(SysCommandCase{"English", false, IDM_ABOUTBOX},
                                           SysCommandCase{"Chinese", true, IDM_ABOUTBOX},
                                           SysCommandCase{"LowBitsIgnored", false,
                                                          IDM_ABOUTBOX | 0x3}),
                         [](const auto& info) { return info.param.what; });

TEST(MainWindowIcon, DragIconIsTheApplicationIcon) {
  TestWindow window;
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window.hwnd(), WM_QUERYDRAGICON, 0, 0));
  EXPECT_NE(icon, nullptr);
  // The drag icon, the big window icon and the dialog's own icon must be one handle, and a small
  // icon must also be set.
  EXPECT_EQ(icon, window.dialog().icon());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window.hwnd(), WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_NE(SendMessageW(window.hwnd(), WM_GETICON, ICON_SMALL, 0), 0);
}

// The application object with its surroundings recorded.
struct AppRun {
  std::vector<std::string> traces;
  std::vector<std::string> messages;
  std::vector<HWND> windowsAtMessage;
  int stops = 0;
  bool ran = false;
  bool result = false;

  // Runs the whole application once. Socket start-up returns the given error, stops are counted,
  // message boxes are recorded with their owner, and `beforeRun` arms a timer that closes the main
  // window so that InitInstance can return. ExitInstance runs in both outcomes.
  explicit AppRun(int socketLayerError) {
    SetTraceSink([this](const std::string& text) { traces.push_back(text); });
    AppEnvironment environment;
    environment.startSocketLayer = [socketLayerError] { return socketLayerError; };
    environment.stopSocketLayer = [this] { ++stops; };
    environment.dialog.environment.settingsDirectory = [] { return std::nullopt; };
    environment.dialog.messageBox = [this](HWND owner, const std::string& text) {
      messages.push_back(text);
      windowsAtMessage.push_back(owner);
    };
    environment.beforeRun = [this](CMainDlg&) {
      ran = true;
      SetTimer(nullptr, 0, 20, CloseMainWindow);
    };
    CToolApp app(GetModuleHandleW(nullptr), std::move(environment));
    result = app.InitInstance();
    app.ExitInstance();
    // The sink's lambda captures `this`, so it is cleared before this object can go away.
    SetTraceSink(nullptr);
  }
};

TEST(ToolApp, SocketLayerThatDoesNotStartEndsWithTheMessageAndNoWindow) {
  AppRun run(10091);  // WSASYSNOTREADY
  // A failed start makes InitInstance return true without running the window, while a completed
  // run returns false, as the next test shows.
  EXPECT_TRUE(run.result);
  EXPECT_FALSE(run.ran);
  EXPECT_EQ(run.messages, std::vector<std::string>{"SOCKET库初始化失败"});
  // The message has no owner, since no window exists yet.
  EXPECT_EQ(run.windowsAtMessage, std::vector<HWND>{nullptr});
  EXPECT_EQ(run.traces, (std::vector<std::string>{"InitInstance.\n", "InitInstance2.\n"}));
  EXPECT_EQ(run.stops, 1);
  // Nothing stays open afterwards.
  EXPECT_EQ(OtherDialog(nullptr), nullptr);
}

TEST(ToolApp, RunsTheWindowModallyInTheWrittenOrder) {
  AppRun run(0);
  EXPECT_FALSE(run.result);
  EXPECT_TRUE(run.ran);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.traces,
            (std::vector<std::string>{"InitInstance.\n", "InitInstance2.\n", "InitInstance3.\n",
                                      "OnInitDialog.\n", "OnInitDialog end.\n"}));
  // The socket layer is stopped exactly once in both outcomes.
  EXPECT_EQ(run.stops, 1);
}

TEST(ProgramName, IsTheExecutableWithoutItsExtension) {
  EXPECT_EQ(Narrow(ProgramName()), "nw_win32_tests");
}

}  // namespace
}  // namespace nw::win32::test
