// The main window on Windows: dialog template IDD_MAIN, a thin view over the dialog presenter.
// It turns window messages into the presenter's events and the presenter's calls into control
// messages, and decides nothing itself.
#pragma once

#include <windows.h>
// after windows.h: the list view notification structures
#include <commctrl.h>

#include "dialog/dialog_view.h"
#include "dialog/main_dlg_presenter.h"
#include "name_box_guard.h"
#include "program_name.h"
#include "ui_task_queue.h"

namespace nw::win32 {

struct MainDlgOptions {
  PresenterEnvironment environment;
  MessageBoxFunction messageBox = ShowPlainMessageBox;
};

class CMainDlg final : public DialogView {
 public:
  // Loads the application icon; the window itself comes with DoModal or Create.
  explicit CMainDlg(HINSTANCE instance, MainDlgOptions options = {});
  ~CMainDlg() override;
  CMainDlg(const CMainDlg&) = delete;
  CMainDlg& operator=(const CMainDlg&) = delete;

  // Runs the window modally; returns once it has closed and is destroyed.
  INT_PTR DoModal(HWND owner);
  // Creates the window without a loop of its own (the caller's loop passes its messages through
  // IsDialogMessage); closing destroys it. Null when it could not be created.
  HWND Create(HWND owner);

  HWND hwnd() const { return hwnd_; }
  HICON icon() const { return icon_; }
  MainDlgPresenter& presenter() { return presenter_; }

  // DialogView
  void SetWindowCaption(const std::string& text) override;
  void SetControlText(int id, const std::string& text) override;
  std::string ControlText(int id) const override;
  void EnableControl(int id, bool enabled) override;
  void LimitText(int id, int characters) override;
  void FocusControl(int id) override;
  int FocusedControl() const override;
  void RestoreFocus(int id) override;
  void ShowMessageBox(const std::string& text) override;
  void ShowAboutBox() override;
  void AddAboutMenuItem(const std::string& text, unsigned command) override;
  void SetWindowIcon() override;
  void SetUpModuleList(const std::vector<std::string>& headings,
                       const std::vector<int>& widths) override;
  int ModuleRowCount() const override;
  ModuleRow GetModuleRow(int row) const override;
  void SetModuleRow(int row, const ModuleRow& contents) override;
  void AppendModuleRows(std::vector<ModuleRow>&& rows) override;
  void ClearModuleRows() override;
  void MarkModuleRows(const std::vector<MarkedRow>& marked) override;
  int SelectedModuleRow() const override;
  int WorkModeIndex() const override;
  void SetWorkModeIndex(int index) override;
  int WorkModeItemData(int index) const override;
  void SetWorkModeItemData(int index, int data) override;
  std::uint32_t Address(int id) const override;
  void SetAddress(int id, std::uint32_t address) override;
  void AddAdapterEntries(const std::vector<std::string>& entries) override;
  void PostToUiThread(std::function<void()> task) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnInitDialog();
  void OnCommand(int id, int code);
  // A notification's result (DWLP_MSGRESULT), or nothing for the default handling.
  std::optional<LRESULT> OnNotify(const NMHDR& header);
  LRESULT OnListCustomDraw(NMLVCUSTOMDRAW& draw) const;
  void OnListInfoTip(NMLVGETINFOTIPW& tip) const;
  bool PaintMinimised();
  void OnActivate(bool active);
  void OnDestroy();
  void Close(int result);
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  std::string ItemText(int row, int column) const;
  void SetItemText(int row, int column, const std::string& text);

  HINSTANCE instance_;
  MessageBoxFunction messageBox_;
  HICON icon_;
  HICON smallIcon_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
  int pendingFocus_ = 0;  // a control to focus once the window is active again
  NameBoxGuard nameGuard_;
  std::vector<ConflictFlags> marks_;  // by row: why it is marked; 0 (or past the end): not marked
  UiTaskQueue tasks_;
  // Last: its exchange posts into tasks_ until it is gone.
  MainDlgPresenter presenter_;
};

}  // namespace nw::win32
