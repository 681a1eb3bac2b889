// Drives the Windows main window in-process: made from its template, shown, fed messages as the
// user's actions would send them, and read back through the controls.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_dlg.h"

namespace nw::win32::test {

using namespace std::chrono_literals;

// Runs the thread's messages (through IsDialogMessage for `dialog`) until `done` holds or the
// limit passes; returns done(). The limit only keeps a broken build from hanging.
bool PumpUntil(HWND dialog, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 10s);

// A key pressed while `target` has the keyboard focus, as the message loop would hand it over.
void PressKey(HWND dialog, HWND target, UINT key);

// Text of a window (UTF-8).
std::string WindowText(HWND window);

// The adapter the gate made for this run (NW_TEST_ADAPTER_IP), or nothing outside the gate.
std::optional<std::string> TestAdapterIp();
// The port of the simulator the gate started across the veth link (NW_TEST_SIM_PORT).
std::optional<std::string> SimulatorPort();

// A fresh empty directory for the settings file.
std::string TemporaryDirectory();

// One main window, modeless, shown; message boxes are recorded instead of shown.
class TestWindow {
 public:
  // Chinese or English captions; the settings file in a fresh temporary directory; the
  // platform's adapters unless told otherwise.
  explicit TestWindow(bool chinese = false, AdapterLister adapters = ListNetworkAdapters);
  ~TestWindow();

  HWND hwnd() const { return dialog_->hwnd(); }
  HWND Item(int id) const { return GetDlgItem(hwnd(), id); }
  CMainDlg& dialog() { return *dialog_; }
  const std::vector<std::string>& messages() const { return *messages_; }
  const std::string& settingsDirectory() const { return settingsDirectory_; }

  std::string Text(int id) const { return WindowText(Item(id)); }
  void SetText(int id, const std::string& text);
  void Click(int id);
  void DoubleClickList();
  void SelectRow(int row);
  std::uint32_t Address(int id) const;
  void SetAddress(int id, std::uint32_t address);
  std::string Cell(int row, int column) const;
  int RowCount() const;

  // The Status line after the language's prefix, or nothing when the prefix is missing.
  std::optional<std::string> StatusMessage() const;
  bool WaitForStatus(const std::string& message);
  bool WaitUntilIdle();
  // Points the device port box at the gate's simulator; false outside the gate.
  bool UseSimulator();

 private:
  std::string settingsDirectory_;
  std::shared_ptr<std::vector<std::string>> messages_;
  std::unique_ptr<CMainDlg> dialog_;
};

}  // namespace nw::win32::test
