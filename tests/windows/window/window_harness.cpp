/*
 * Builds a modeless main dialog in-process for tests and drives it with the messages controls
 * would receive: WM_SETTEXT, BM_CLICK, list-view and IP-address messages, and a hand-built
 * NM_DBLCLK notification. Results are read back from the same controls. PumpUntil is the shared
 * message loop, and WaitForStatus and WaitUntilIdle poll the presenter and the controls between
 * its rounds. Each TestWindow owns a fresh temporary settings directory, removed after the dialog
 * is destroyed. Message-box texts go into a shared vector that the dialog's callback appends to.
 */
#include "window_harness.h"

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>

#include "dialog/resource_ids.h"
#include "support/language.h"
#include "text/system_locale.h"
#include "text/text_catalogue.h"
#include "wide_text.h"

namespace nw::win32::test {

// The condition is checked before each round of messages. Once the deadline passes, a last
// evaluation of done() is returned, so a condition that turned true at the end still counts.
// Between rounds it waits at most 10 ms for new input rather than spinning.
bool PumpUntil(HWND dialog, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // IsWindow covers a dialog that was already destroyed. A message that IsDialogMessageW
      // consumes must not be dispatched a second time.
      if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

void PressKey(HWND dialog, HWND target, UINT key) {
  MSG message{};
  message.hwnd = target;
  message.message = WM_KEYDOWN;
  message.wParam = key;
  // A repeat count of one in the low word, as a single key press carries.
  message.lParam = 1;
  // Offering the message to IsDialogMessageW first follows a dialog message loop's order, so
  // navigation keys are handled by the dialog before the control sees them.
  if (!IsDialogMessageW(dialog, &message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  PumpUntil(dialog, [] { return true; });
}

std::string WindowText(HWND window) {
  // Room for the length plus the terminator. Resizing to the count GetWindowTextW returns drops
  // the terminator and any shortfall.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both count as absent.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> TestAdapterIp() { return Environment("NW_TEST_ADAPTER_IP"); }
std::optional<std::string> SimulatorPort() { return Environment("NW_TEST_SIM_PORT"); }

std::string TemporaryDirectory() {
  // The process id and the counter keep names apart within a run and between concurrent processes;
  // the second call in process 4120 gets nw-window-4120-2. remove_all clears anything left under
  // that name, so the directory starts empty.
  static int counter = 0;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("nw-window-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The path is returned with a trailing backslash.
  return dir.string() + "\\";
}

TestWindow::TestWindow(bool chinese, AdapterLister adapters)
    : settingsDirectory_(TemporaryDirectory()),
      messages_(std::make_shared<std::vector<std::string>>()) {
  MainDlgOptions dialogOptions;
  dialogOptions.environment.timing.receiveTimeout = 150ms;
  // The directory is captured by value, so the callback does not depend on this object.
  dialogOptions.environment.settingsDirectory = [dir = settingsDirectory_] {
    return std::optional<std::string>(dir);
  };
  dialogOptions.environment.chooseLanguage = [chinese] { return nw::test::LanguageOf(chinese); };
  // A Chinese window stands for a Chinese system, whose ANSI code page is GBK, whatever Wine's
  // locale is; otherwise the system's code page counts.
  dialogOptions.environment.chooseCodePage = [](Language language) {
    return language == Language::kSimplifiedChinese ? CodePage::kGbk : SystemCodePage(language);
  };
  dialogOptions.environment.adapters = std::move(adapters);
  dialogOptions.messageBox = [messages = messages_](HWND, const std::string& text) {
    messages->push_back(text);
  };
  dialog_ = std::make_unique<CMainDlg>(GetModuleHandleW(nullptr), std::move(dialogOptions));
  // Only a successfully created dialog is shown.
  if (dialog_->Create(nullptr) != nullptr) {
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    PumpUntil(hwnd(), [] { return true; });
  }
}

TestWindow::~TestWindow() {
  // The dialog is destroyed before its settings directory is removed. The error_code overload
  // keeps a failed removal from throwing out of the destructor.
  dialog_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(settingsDirectory_, ignored);
}

void TestWindow::SetText(int id, const std::string& text) {
  SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void TestWindow::Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }

// Builds the notification a list view sends on a double click, for the first selected row (-1 when
// none is selected). It sends it straight to the dialog's WM_NOTIFY handler.
void TestWindow::DoubleClickList() {
  NMITEMACTIVATE activate{};
  activate.hdr.hwndFrom = Item(IDC_MODULE_LIST);
  activate.hdr.idFrom = IDC_MODULE_LIST;
  activate.hdr.code = NM_DBLCLK;
  activate.iItem = static_cast<int>(
      SendMessageW(Item(IDC_MODULE_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  SendMessageW(hwnd(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&activate));
}

void TestWindow::SelectRow(int row) {
  LVITEMW item{};
  // The mask limits the change to the selected and focused bits and sets both on the given row.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(Item(IDC_MODULE_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&item));
}

std::uint32_t TestWindow::Address(int id) const {
  DWORD address = 0;
  SendMessageW(Item(id), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  return address;
}

void TestWindow::SetAddress(int id, std::uint32_t address) {
  SendMessageW(Item(id), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

std::string TestWindow::Cell(int row, int column) const {
  wchar_t buffer[256] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  // Text longer than 255 characters comes back cut to the buffer.
  item.cchTextMax = 256;
  SendMessageW(Item(IDC_MODULE_LIST), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&item));
  return Narrow(buffer);
}

int TestWindow::RowCount() const {
  return static_cast<int>(SendMessageW(Item(IDC_MODULE_LIST), LVM_GETITEMCOUNT, 0, 0));
}

std::optional<std::string> TestWindow::StatusMessage() const {
  const std::string status = Text(IDC_STATUS);
  const std::string prefix = nw::Text(TextId::StatusPrefix, dialog_->presenter().language());
  // This fails both when the status is shorter than the prefix and when it differs. With prefix
  // "P:", the status "P:done" gives "done" and "done" gives nothing.
  if (status.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return status.substr(prefix.size());
}

bool TestWindow::WaitForStatus(const std::string& message) {
  // A missing prefix yields nullopt, which never equals a string, so the wait runs until the
  // limit.
  return PumpUntil(hwnd(), [&] { return StatusMessage() == message; });
}

bool TestWindow::WaitUntilIdle() {
  // There are two stages, each with its own limit: first the exchange stops being busy, then the
  // adapter box is enabled again. When the first times out, the second is not tried.
  return PumpUntil(hwnd(), [&] { return !dialog_->presenter().exchange().busy(); }) &&
         PumpUntil(hwnd(), [&] { return IsWindowEnabled(Item(IDC_ADAPTER)) != FALSE; });
}

bool TestWindow::UseSimulator() {
  const std::optional<std::string> port = SimulatorPort();
  // Both variables must be set, but only the port is written. The adapter address is only checked
  // for presence.
  if (!port || !TestAdapterIp()) return false;
  SetText(IDC_DEVICE_PORT, *port);
  return true;
}

}  // namespace nw::win32::test
