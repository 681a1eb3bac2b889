// What the dialog's presenter needs of a window: a window front end (the Qt window, the Win32
// dialog, a test double) implements this, forwards its events to the presenter and decides
// nothing itself. Every call comes on the UI thread, except PostToUiThread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "operations/conflicts.h"

namespace nw {

// One row of the Module list, as shown (UTF-8).
struct ModuleRow {
  std::string name;
  std::string ip;
  std::string mac;
  bool operator==(const ModuleRow&) const = default;
};

class DialogView {
 public:
  virtual ~DialogView() = default;

  // Texts are UTF-8. Controls are named by the identifiers of resource_ids.h.
  virtual void SetWindowCaption(const std::string& text) = 0;
  virtual void SetControlText(int id, const std::string& text) = 0;
  // Text of an edit box or label.
  virtual std::string ControlText(int id) const = 0;
  virtual void EnableControl(int id, bool enabled) = 0;
  // At most `characters` characters can be typed into the edit box.
  virtual void LimitText(int id, int characters) = 0;
  // Moves the keyboard focus to the control (an edit box's text is selected).
  virtual void FocusControl(int id) = 0;
  // The control that has the focus within the window (the window's focus even while another
  // window is active), or 0 when none has it.
  virtual int FocusedControl() const = 0;
  // Gives the control the focus within the window, as FocusControl does, but leaves the window
  // where it is: an inactive window gets it back when the user returns to it.
  virtual void RestoreFocus(int id) = 0;
  // The plain message box: one OK button, the program's name as title, `text` as plain text.
  virtual void ShowMessageBox(const std::string& text) = 0;
  virtual void ShowAboutBox() = 0;
  // Appends a separator and the About item to the window's system menu; choosing it sends the
  // system command `command` (IDM_ABOUTBOX).
  virtual void AddAboutMenuItem(const std::string& text, unsigned command) = 0;
  // The application icon as the window's large and small icon.
  virtual void SetWindowIcon() = 0;

  // The Module list: report view, single selection, grid lines, full-row selection, and these
  // three columns (pixels).
  virtual void SetUpModuleList(const std::vector<std::string>& headings,
                               const std::vector<int>& widths) = 0;
  virtual int ModuleRowCount() const = 0;
  virtual ModuleRow GetModuleRow(int row) const = 0;
  virtual void SetModuleRow(int row, const ModuleRow& contents) = 0;
  virtual void AppendModuleRows(std::vector<ModuleRow>&& rows) = 0;
  virtual void ClearModuleRows() = 0;
  // Marks these rows as needing attention: tinted, each with a tooltip saying why, made from its
  // flags when it is shown (MainDlgPresenter::ModuleRowWarning). Rows not named keep their mark;
  // clearing the rows clears every mark. The rows' texts stay as they are.
  virtual void MarkModuleRows(const std::vector<MarkedRow>& marked) = 0;
  // The first selected row, or -1.
  virtual int SelectedModuleRow() const = 0;

  // The work-mode list: its four entries come with the window; -1 is no selection.
  virtual int WorkModeIndex() const = 0;
  virtual void SetWorkModeIndex(int index) = 0;
  virtual int WorkModeItemData(int index) const = 0;
  virtual void SetWorkModeItemData(int index, int data) = 0;

  // The four IPv4 address controls; first octet in the top byte, blank fields read as 0.
  virtual std::uint32_t Address(int id) const = 0;
  virtual void SetAddress(int id, std::uint32_t address) = 0;

  // Appends the entries to the adapter list and selects the first.
  virtual void AddAdapterEntries(const std::vector<std::string>& entries) = 0;

  // Any thread: runs the task on the UI thread after every task posted before it; a task posted
  // after the window has gone is dropped.
  virtual void PostToUiThread(std::function<void()> task) = 0;
};

}  // namespace nw
