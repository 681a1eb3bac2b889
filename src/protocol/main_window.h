// The main window as the operations see it. The Qt dialog, the command-line tool and the tests
// each implement it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "control_ids.h"
#include "packet.h"

namespace nw {

// One row of the Module list, as shown (UTF-8).
struct ModuleRow {
  std::string name;
  std::string ip;
  std::string mac;
  bool operator==(const ModuleRow&) const = default;
};

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // Everything below but PostToUiThread is called on the UI thread only.

  // Text of an edit box (the two communication-port boxes).
  virtual std::string ControlText(ControlId id) const = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void EnableControl(ControlId id, bool enabled) = 0;
  virtual void ShowMessageBox(const std::string& text) = 0;

  virtual int ModuleRowCount() const = 0;
  virtual ModuleRow GetModuleRow(int row) const = 0;
  virtual void SetModuleRow(int row, const ModuleRow& contents) = 0;
  virtual void AppendModuleRows(const std::vector<ModuleRow>& rows) = 0;
  virtual void ClearModuleRows() = 0;
  // The first selected row, or -1.
  virtual int SelectedModuleRow() const = 0;

  // Reads the Parameter form from the controls. On a box that does not read, the window shows
  // its message, puts the focus there and returns false.
  virtual bool ReadParameterForm(ModuleParams& form) = 0;
  virtual void WriteParameterForm(const ModuleParams& form) = 0;

  // Any thread: runs the task on the UI thread, after every task posted before it.
  virtual void PostToUiThread(std::function<void()> task) = 0;
};

}  // namespace nw
