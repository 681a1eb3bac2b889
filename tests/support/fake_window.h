// An in-memory main window for tests: records what the operations do to it and runs posted
// tasks when the test drives its queue.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/main_window.h"
#include "protocol/task_queue.h"

namespace nw::test {

// Stores its arguments in public fields for tests to set and check. Its parameter form is a single
// ModuleParams that tests fill, or make unreadable with formReads.
class FakeWindow : public MainWindow {
 public:
  // The port boxes start filled, so code that reads the ports gets numbers without extra setup.
  std::map<ControlId, std::string> texts{{IDC_LOCAL_PORT, "60000"}, {IDC_DEVICE_PORT, "50000"}};
  std::vector<std::string> statusHistory;
  std::map<ControlId, bool> enabled;
  std::vector<std::string> messageBoxes;
  std::vector<ModuleRow> rows;
  int selectedRow = -1;
  ModuleParams form;
  bool formReads = true;  // false: the form fails to read, as with "12a" in a port box
  int formWrites = 0;
  TaskQueue queue;

  std::string status() const { return statusHistory.empty() ? "" : statusHistory.back(); }
  bool IsEnabled(ControlId id) const {
    auto it = enabled.find(id);
    return it == enabled.end() || it->second;
  }

  std::string ControlText(ControlId id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? "" : it->second;
  }
  // Every status text, in order; status() gives the last one, or "" before any was set.
  void SetStatusText(const std::string& text) override { statusHistory.push_back(text); }
  void EnableControl(ControlId id, bool on) override { enabled[id] = on; }
  void ShowMessageBox(const std::string& text) override { messageBoxes.push_back(text); }
  int ModuleRowCount() const override { return static_cast<int>(rows.size()); }
  ModuleRow GetModuleRow(int row) const override { return rows.at(static_cast<std::size_t>(row)); }
  void SetModuleRow(int row, const ModuleRow& r) override {
    rows.at(static_cast<std::size_t>(row)) = r;
  }
  void AppendModuleRows(const std::vector<ModuleRow>& more) override {
    rows.insert(rows.end(), more.begin(), more.end());
  }
  // Only the selection is reset here; this window keeps no row marks.
  void ClearModuleRows() override {
    rows.clear();
    selectedRow = -1;
  }
  int SelectedModuleRow() const override { return selectedRow; }
  // When the form does not read, `out` is left as it was and false is returned.
  bool ReadParameterForm(ModuleParams& out) override {
    if (formReads) out = form;
    return formReads;
  }
  // formWrites counts the writes, so a test can check whether and how often the form was filled.
  void WriteParameterForm(const ModuleParams& in) override {
    form = in;
    ++formWrites;
  }
  void PostToUiThread(std::function<void()> task) override { queue.Post(std::move(task)); }
};

}  // namespace nw::test
